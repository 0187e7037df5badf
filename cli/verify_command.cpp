// tolvaren-cli verify: a folder checked against its index, one line per difference on standard
// output; nothing there and exit 0 when every recorded file is as it was saved.
#include <ostream>

#include "cli/commands.h"
#include "files/file_system.h"
#include "cli/output.h"
#include "download/folder_index.h"

namespace tolvaren::cli {

namespace {

const char* difference_words(FolderDifferenceKind kind) {
  switch (kind) {
    case FolderDifferenceKind::index_problem: return "index";
    case FolderDifferenceKind::missing: return "missing";
    case FolderDifferenceKind::not_plain_file: return "not a plain file";
    case FolderDifferenceKind::size_changed: return "size changed";
    case FolderDifferenceKind::content_changed: return "content changed";
    case FolderDifferenceKind::unreadable: return "unreadable";
  }
  return "different";
}

}  // namespace

int run_verify(const std::filesystem::path& folder, Io& io) {
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) {
    io.err << "tolvaren-cli: " << one_line(utf8_of(folder)) << ": not a folder\n";
    return kExitUsage;
  }
  const std::vector<FolderDifference> differences = verify_folder(folder);
  for (const FolderDifference& d : differences) {
    io.out << difference_words(d.kind) << ": ";
    if (!d.file_name.empty()) io.out << one_line(d.file_name);
    if (!d.file_name.empty() && !d.detail.empty()) io.out << " (" << one_line(d.detail) << ")";
    if (d.file_name.empty()) io.out << one_line(d.detail);
    io.out << '\n';
  }
  if (const auto failure = output_failure(io)) return *failure;
  if (differences.empty()) {
    const FolderIndex index = read_folder_index(folder);
    io.err << "tolvaren-cli: " << index.files.size() << " recorded file(s) match the index of "
           << one_line(utf8_of(folder)) << "\n";
  }
  return differences.empty() ? kExitOk : kExitFailed;
}

}  // namespace tolvaren::cli
