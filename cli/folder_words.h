// What tolvaren-cli says of a change to a folder that did not happen: the index not written,
// a recorded file not moved.
#pragma once

#include <string>

#include "collection/recorded_move.h"
#include "download/folder_index.h"

namespace tolvaren::cli {

// Why the index could not be written, in the run's language.
std::string index_failure_text(IndexWriteFailure failure, int error);

// Why a recorded file was not moved (or its rows not changed), in the run's language.
std::string move_failure_words(const MoveOutcome& outcome);

// Why the index of a folder cannot be read as a whole (a link, a second hard link, too large,
// unreadable), in the run's language; empty when it can.
std::string index_refusal_words(const FolderIndex& index);

}  // namespace tolvaren::cli
