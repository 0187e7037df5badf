// What tolvaren-cli says of a folder's 查新 (outdated, get --update): the look-ups of its
// standards run several at once on the session's site, and each outcome in words or as JSON.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/session.h"
#include "collection/outdated_check.h"

namespace tolvaren::cli {

struct FolderCheck {
  std::vector<HeldStandard> held;
  std::vector<EditionCheck> checks;  // one per held standard
};

// Refuses a folder whose standards cannot be told: not a folder (usage), no index, or an index
// that cannot be read as a whole; the reason on standard error and the exit code. Before that,
// a step a killed run left in the folder is finished or undone (recorded_move.h).
std::optional<int> refuse_unusable_folder(const std::filesystem::path& folder, Io& io);

// The standards of `folder`'s index (held_standards), each looked up `at_once` at a time on the
// session's site, its pacer and proxy; the count done so far on standard error when it is a
// terminal.
FolderCheck check_folder(const Session& session, const std::filesystem::path& folder, int at_once, Io& io);

// Says on standard error that none of the `count` look-ups of `folder` was answered (the site is
// down), so that nothing can be said of newer editions.
void tell_no_lookup_answered(size_t count, const std::filesystem::path& folder, Io& io);

// Why a look-up failed, in the run's language: "the results page was cut off", the proxy's
// refusal...
std::string lookup_failure_words(const StandardNumber& held, const EditionCheck& check);
// The same in every language, for --json.
std::string lookup_failure_reason(const StandardNumber& held, const EditionCheck& check);
// The state as a person reads it at the start of outdated's line, in the run's language.
std::string edition_state_words(EditionState state);

// "current", "newer", "gone", "failed".
const char* edition_state_name(EditionState state);

// A standard's item for the batch: its newest edition's title, link and number (UTF-8).
BatchItem newer_edition_item(const EditionCheck& check);

}  // namespace tolvaren::cli
