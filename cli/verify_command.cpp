// tolvaren-cli verify: a folder checked against its index, one line per difference on standard
// output; nothing there and exit 0 when every recorded file is as it was saved; exit 1 for a
// folder without an index.
#include <ostream>

#include "cli/commands.h"
#include "cli/messages.h"
#include "cli/output.h"
#include "download/folder_index.h"

namespace tolvaren::cli {

namespace {

std::string difference_words(FolderDifferenceKind kind) {
  switch (kind) {
    case FolderDifferenceKind::index_problem: return _("index");
    case FolderDifferenceKind::missing: return _("missing");
    case FolderDifferenceKind::not_plain_file: return _("not a plain file");
    case FolderDifferenceKind::size_changed: return _("size changed");
    case FolderDifferenceKind::content_changed: return _("content changed");
    case FolderDifferenceKind::unreadable: return _("unreadable");
  }
  return _("different");
}

// A difference's detail in the run's language. The folder's index gives it in English of a few
// fixed shapes ("recorded R bytes, found F", "recorded R, found F", "line N: kind"); any other
// stays as it is.
std::string detail_words(const FolderDifference& difference) {
  const std::string_view detail = difference.detail;
  const size_t found = detail.find(", found ");
  if (detail.substr(0, 9) == "recorded " && found != std::string_view::npos) {
    std::string_view recorded = detail.substr(9, found - 9);
    const std::string now(detail.substr(found + 8));
    if (recorded.size() > 6 && recorded.substr(recorded.size() - 6) == " bytes") {
      recorded.remove_suffix(6);
      return fill(_("recorded %1 bytes, found %2"), {recorded, now});
    }
    return fill(_("recorded %1, found %2"), {recorded, now});
  }
  const size_t colon = detail.find(": ");
  if (detail.substr(0, 5) == "line " && colon != std::string_view::npos) {
    return fill(_("line %1: %2"), {detail.substr(5, colon - 5), detail.substr(colon + 2)});
  }
  return difference.detail;
}

}  // namespace

int run_verify(const std::filesystem::path& folder, Io& io) {
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) {
    io.err << "tolvaren-cli: " << fill(_("%1: not a folder"), {one_line(folder.string())}) << "\n";
    return kExitUsage;
  }
  // No index: nothing was recorded there to match, which is not a folder that matches.
  if (!std::filesystem::exists(std::filesystem::symlink_status(folder / kFolderIndexName, error))) {
    io.err << "tolvaren-cli: "
           << fill(_("%1 has no index (%2)"), {one_line(folder.string()), kFolderIndexName}) << "\n";
    return kExitFailed;
  }
  const std::vector<FolderDifference> differences = verify_folder(folder);
  for (const FolderDifference& d : differences) {
    io.out << difference_words(d.kind) << _(": ");
    if (!d.file_name.empty()) io.out << one_line(d.file_name);
    if (!d.file_name.empty() && !d.detail.empty()) io.out << " (" << one_line(detail_words(d)) << ")";
    if (d.file_name.empty()) io.out << one_line(detail_words(d));
    io.out << '\n';
  }
  if (const auto failure = output_failure(io)) return *failure;
  if (differences.empty()) {
    const FolderIndex index = read_folder_index(folder);
    io.err << "tolvaren-cli: "
           << fill(_n("%1 recorded file matches the index of %2",
                      "%1 recorded files match the index of %2", index.files.size()),
                   {std::to_string(index.files.size()), one_line(folder.string())})
           << "\n";
  }
  return differences.empty() ? kExitOk : kExitFailed;
}

}  // namespace tolvaren::cli
