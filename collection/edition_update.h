// Putting a newer edition of a standard in force: the one home of the replacement that
// `get --update` and the window's 下载新版 both run as each new edition is saved, and that the
// next run runs again for a standard left with two editions in force (a run killed between
// the save and the move).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "collection/held_standards.h"
#include "collection/replaced_files.h"

namespace tolvaren {

enum class InForceFailure {
  none,
  not_saved,  // the new edition's own file is not there with a row in force: nothing moved
  lock,       // the folder's lock could not be taken (error)
};

struct EditionInForce {
  InForceFailure failure = InForceFailure::none;
  int error = 0;
  std::vector<ReplacedFile> replaced;  // each older file's move, in the order of the rows given
  bool ok() const {
    if (failure != InForceFailure::none) return false;
    for (const ReplacedFile& file : replaced) {
      if (!file.ok()) return false;
    }
    return true;
  }
};

// Once the edition `edition` ("GB 50016-2014") of a standard is saved in `folder` as the file
// `saved_name` (a bare name): under the folder's lock, a step left by a killed run finished
// first, checks that that file is there with a row of that edition in force, then moves each of
// `older` (the standard's files in force it replaces) into 已被代替/, one recorded step each.
EditionInForce put_edition_in_force(const std::filesystem::path& folder, const std::string& saved_name,
                                    const std::string& edition, const std::vector<SavedFile>& older);

// The rows of `held` that an edition in force replaces: those of an edition older than the
// newest saved (held.rows lists the newest first). Empty for a standard with one edition.
std::vector<SavedFile> superseded_rows(const HeldStandard& held);

}  // namespace tolvaren
