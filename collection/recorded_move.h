// A recorded file moved within its folder as one step that a kill cannot leave half-done: under
// the folder's exclusive lock the intent is written to ".tolvaren-move" (where from, where to,
// what the rows become), then the file is renamed, then its rows are changed, then the record
// is removed. The next run that holds the lock finishes a step whose rename happened (the rows
// follow the file) and undoes one whose rename did not (the record goes): the folder never
// keeps a moved file that its index calls missing. The record travels with the folder, so it is
// read as hostile: names that are not indexable are dropped with the record.
#pragma once

#include <string>
#include <string_view>

#include "download/folder_index.h"
#include "download/folder_lock.h"

namespace tolvaren {

// The file of the folder's record of a step in progress.
inline constexpr std::string_view kMoveRecordName = ".tolvaren-move";

struct RecordedMove {
  std::string from;         // the recorded name now ("NAME.pdf" or "已被代替/NAME.pdf")
  std::string to;           // the recorded name after the move; must be free
  std::string replaced_by;  // the edition the rows name as replacing it; blank: left as it is
  bool take_digest = false;  // the rows take the file's size and SHA-256 as they are now (a
                             // changed copy set aside, so that it checks as it is)
};

enum class MoveFailure {
  none,
  no_row,          // no row records `from` in force: nothing was moved
  missing,         // the file `from` is not there
  not_plain_file,  // `from`, or the subfolder, is a link or not a regular file/folder
  taken,           // `to` is taken
  system,          // the rename or the record failed (error)
  index,           // the file moved, but the index could not be changed (index); the record
                   // stays, and the next run finishes the step
};

struct MoveOutcome {
  MoveFailure failure = MoveFailure::none;
  int error = 0;             // errno, for system
  IndexWriteResult index;    // for index
  bool ok() const { return failure == MoveFailure::none; }
};

// Moves the file recorded as `move.from` to `move.to` and changes every row of that name, the
// latest becoming the index's last. `lock` must hold the folder exclusively.
MoveOutcome move_recorded_file(const FolderLock& lock, const RecordedMove& move);

// The rows' change of `move` alone: every row of `move.from` becomes a row of `move.to` (with
// the replacing edition and, when asked, the digest of the file at `move.to`), the latest
// becoming the index's last, so that no earlier row of the new name wins. No row of
// `move.from` is a failure (no_row).
IndexWriteResult move_rows(const FolderLock& lock, const RecordedMove& move);

enum class InterruptedStep {
  none,      // no step was left
  finished,  // the file had moved: its rows now follow it
  undone,    // the file had not moved: the record is gone
  failed,    // the record could not be read as a step, or the index could not be changed
};

// Finishes or undoes the step a killed run left in the folder `lock` holds exclusively.
InterruptedStep finish_interrupted_move(const FolderLock& lock);

// The same for a folder: takes its lock for the while. What every command that reads a folder
// runs first.
InterruptedStep finish_interrupted_move(const std::filesystem::path& folder);

// For tests: `hook` is called at each point of a step where a kill leaves something to finish
// ("recorded", "moved", "rows changed"); null for none. Not for use while steps run.
using KillPointHook = void (*)(std::string_view point);
void set_kill_point_hook(KillPointHook hook);

}  // namespace tolvaren
