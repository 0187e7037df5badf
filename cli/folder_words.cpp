/*
 * Turns the failure codes of index writes, file moves and index reads into the words the command
 * line prints, each empty when nothing failed. A move whose index change failed nests the index's
 * own reason, taken from the outcome's index part, inside its message.
 */
#include "cli/folder_words.h"

#include "cli/messages.h"
#include "cli/system_error_words.h"

namespace tolvaren::cli {

// `error` is read only for the system case; every other kind has fixed words.
std::string index_failure_text(IndexWriteFailure failure, int error) {
  switch (failure) {
    case IndexWriteFailure::none: return "";
    case IndexWriteFailure::invalid_row: return _("the row cannot be written");
    case IndexWriteFailure::not_plain_file: return _("the index is not a plain file");
    case IndexWriteFailure::too_large: return _("the index is full");
    case IndexWriteFailure::system: return system_error_words(error);
    case IndexWriteFailure::no_row: return _("the index has no row of it any more");
  }
  // Reached only for a value outside the listed kinds.
  return "";
}

std::string move_failure_words(const MoveOutcome& outcome) {
  switch (outcome.failure) {
    case MoveFailure::none: return "";
    case MoveFailure::no_row: return _("the index has no row of it in force any more");
    case MoveFailure::missing: return _("it is not there");
    case MoveFailure::not_plain_file:
      return fill(_("it, or the folder %1, is not a plain file or folder here"), {kReplacedFolderName});
    case MoveFailure::taken: return _("its new name is taken");
    case MoveFailure::system: return system_error_words(outcome.error);
    case MoveFailure::index:
      return fill(_("moved, but the index could not be changed (%1); the next run records it"),
                  {index_failure_text(outcome.index.failure, outcome.index.system_error)});
  }
  return "";
}

std::string index_refusal_words(const FolderIndex& index) {
  for (const IndexProblem& problem : index.problems) {
    if (problem.line != 0) continue;
    switch (problem.kind) {
      case IndexProblemKind::not_plain_file:
        return _("the index is not a plain file (a link, a file with a second name, or a folder)");
      case IndexProblemKind::too_large: return _("the index is too large to read");
      case IndexProblemKind::unreadable:
        return fill(_("the index cannot be read: %1"), {system_error_words(problem.system_error)});
      default: break;
    }
  }
  // No whole-file refusal was found, so the index can be read.
  return "";
}

}  // namespace tolvaren::cli
