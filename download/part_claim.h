// Which .part a download writes: the target's own "NAME.part" when it is free or holds this
// address's bytes, else the .part of the first free "stem (n).ext" beside it. A .part that is a
// link, has other names, has no record or belongs to another address is left untouched, and so
// is anything at a record's name that is not a record. A target named like a .part or a record
// ("x.part", "x.part.meta") is never used: "x_part" or "x.part_meta" is, if free.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "download/download_error.h"
#include "download/part_file.h"

namespace tolvaren {

struct ClaimedPart {
  PartFile file;
  std::filesystem::path target;  // where the finished file goes
  bool replace_existing = false;  // only ever for the target the caller named
  std::string validator;          // of the bytes the .part holds; empty when none was given
};

// The .part for downloading `address` (transfer-ready) to `target`, locked and with a record
// that names `address`. nullopt with `error` set when no .part can be had (file_busy when this
// address's own .part is being written by another download).
std::optional<ClaimedPart> claim_part_file(const std::filesystem::path& target, bool replace_existing,
                                           const std::string& address, DownloadError& error);

}  // namespace tolvaren
