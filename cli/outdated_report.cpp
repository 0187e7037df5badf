/*
 * The shared ground of outdated and update. refuse_unusable_folder gates a folder first.
 * check_folder then pairs each held standard with one EditionCheck while a counter shows progress.
 * The remaining functions turn a check into words in the run's language, or into fixed English
 * names for --json.
 */
#include "cli/outdated_report.h"

#include <mutex>
#include <ostream>

#include "app/texts.h"
#include "cli/commands.h"
#include "cli/folder_words.h"
#include "cli/messages.h"
#include "cli/output.h"
#include "collection/recorded_move.h"
#include "files/file_system.h"
#include "cli/window_words.h"
#include "text/charset.h"

namespace tolvaren::cli {

std::optional<int> refuse_unusable_folder(const std::filesystem::path& folder, Io& io) {
  std::error_code error;
  // The error_code overload does not throw: a path that cannot be inspected is reported as not a
  // folder, with the usage exit code.
  if (!std::filesystem::is_directory(folder, error)) {
    io.err << "tolvaren-cli: " << fill(_("%1: not a folder"), {one_line(utf8_of(folder))}) << "\n";
    return kExitUsage;
  }
  // Done before looking for the index, so that check sees the folder as the finished or undone
  // move left it.
  finish_interrupted_move(folder);
  // symlink_status looks at the entry itself, so a symlink with the index's name counts as present
  // even when its target is missing.
  if (!std::filesystem::exists(std::filesystem::symlink_status(folder / kFolderIndexName, error))) {
    io.err << "tolvaren-cli: "
           << fill(_("%1 has no index (%2)"), {one_line(utf8_of(folder)), kFolderIndexName}) << "\n";
    return kExitFailed;
  }
  const std::string refusal = index_refusal_words(read_folder_index(folder));
  // An empty refusal means the index was readable as a whole.
  if (!refusal.empty()) {
    io.err << "tolvaren-cli: " << one_line(utf8_of(folder)) << _(": ") << refusal << "\n";
    return kExitFailed;
  }
  return std::nullopt;
}

void tell_no_lookup_answered(size_t count, const std::filesystem::path& folder, Io& io) {
  io.err << "tolvaren-cli: "
         << fill(_n("no look-up of the %1 standard of %2 was answered: nothing can be said of newer editions",
                    "no look-up of the %1 standards of %2 was answered: nothing can be said of newer editions",
                    count),
                 {std::to_string(count), one_line(utf8_of(folder))})
         << "\n";
}

FolderCheck check_folder(const Session& session, const std::filesystem::path& folder, int at_once, Io& io) {
  FolderCheck result;
  result.held = held_standards(read_folder_index(folder), folder);
  OutdatedSettings settings;
  settings.site_host = Text(session.site);
  settings.limits = session.limits;
  settings.pool = session.pool;
  settings.cancel = session.cancel;
  settings.at_once = at_once;
  size_t done = 0;
  const size_t total = result.held.size();
  // The callback counts finished checks. With 10 standards, after the third it rewrites the line
  // as "checked 3/10", and it ends the line with a newline only at 10/10.
  result.checks = check_editions(result.held, settings, [&](size_t, const EditionCheck&) {
    ++done;
    if (io.err_is_terminal) {
      io.err << "\r" << fill(_("checked %1/%2"), {std::to_string(done), std::to_string(total)})
             << (done == total ? "\n" : "") << std::flush;
    }
  });
  return result;
}

std::string lookup_failure_words(const StandardNumber& held, const EditionCheck& check) {
  // Three endings have their own wording. The rest, including a complete transfer with no match,
  // go to number_lookup_words, which also uses the number of hits searched.
  switch (check.ending) {
    case TransferEnd::complete:
    case TransferEnd::no_response: break;
    case TransferEnd::cut_off: return _("the results page was cut off on the way (not checked)");
    case TransferEnd::cancelled: return _("interrupted");
    case TransferEnd::redirect_refused: return _("the results page redirected too often or elsewhere");
    case TransferEnd::proxy_refused:
    case TransferEnd::proxy_needs_password: break;
  }
  return number_lookup_words(held, check.hits_searched, check.ending);
}

// Keeps the same cases as lookup_failure_words but in fixed English, so --json does not change
// with the run's language.
std::string lookup_failure_reason(const StandardNumber& held, const EditionCheck& check) {
  switch (check.ending) {
    case TransferEnd::complete:
    case TransferEnd::no_response: break;
    case TransferEnd::cut_off: return "the results page was cut off on the way (not checked)";
    case TransferEnd::cancelled: return "interrupted";
    case TransferEnd::redirect_refused: return "the results page redirected too often or elsewhere";
    case TransferEnd::proxy_refused:
    case TransferEnd::proxy_needs_password: break;
  }
  return texts::number_lookup_reason(held, check.hits_searched, check.ending);
}

std::string edition_state_words(EditionState state) {
  switch (state) {
    case EditionState::current: return _("current");
    case EditionState::newer: return _("newer");
    case EditionState::gone: return _("gone");
    case EditionState::failed: return _("failed");
  }
  // Reached only for a value outside the four named states.
  return _("failed");
}

const char* edition_state_name(EditionState state) {
  switch (state) {
    case EditionState::current: return "current";
    case EditionState::newer: return "newer";
    case EditionState::gone: return "gone";
    case EditionState::failed: return "failed";
  }
  return "failed";
}

BatchItem newer_edition_item(const EditionCheck& check) {
  BatchItem item = hit_item(check.newest_hit);
  // The site's newest number replaces the number hit_item set, when the check found one.
  if (check.site_newest) item.number = check.site_newest->normalised();
  return item;
}

}  // namespace tolvaren::cli
