// Names looked up within folders held open (files/open_folder.h), never through a link at the
// subfolder's name.
#include "collection/replaced_files.h"

#include <cerrno>

#include "download/file_name.h"
#include "files/open_folder.h"

namespace tolvaren {

// The predicate counts a candidate as taken only when the 已被代替/ subfolder could be opened without
// being created and holds an entry of that name, so while that subfolder does not exist no
// candidate is taken.
std::string replaced_name(const std::filesystem::path& folder, std::string_view recorded) {
  const std::string subfolder(kReplacedFolderName);
  const OpenFolder replaced = OpenFolder::open(folder).subfolder(subfolder, /*create=*/false);
  const std::string free = free_file_name(bare_file_name(recorded), [&](const std::string& candidate) {
    bool ignored = false;
    // Any answer from entry other than ENOENT, an error included, counts the candidate as taken
    // and moves on to the next one.
    return replaced.ok() && replaced.entry(candidate, ignored) != ENOENT;
  });
  // The name is relative to the folder with a "/" separator, as the index records it.
  return subfolder + "/" + free;
}

std::string changed_copy_recorded_name(const std::filesystem::path& folder, std::string_view recorded) {
  const std::string_view bare = bare_file_name(recorded);
  // The prefix is what precedes the bare name: for "已被代替/a.pdf" it is "已被代替/", and for "a.pdf" it
  // is empty.
  const std::string prefix(recorded.substr(0, recorded.size() - bare.size()));
  const OpenFolder top = OpenFolder::open(folder);
  // An empty prefix looks in the top folder; any other prefix looks in 已被代替/.
  const OpenFolder at = prefix.empty() ? OpenFolder::open(folder)
                                       : top.subfolder(std::string(kReplacedFolderName), /*create=*/false);
  return prefix + free_file_name(changed_copy_name(bare), [&](const std::string& candidate) {
           bool ignored = false;
           return at.ok() && at.entry(candidate, ignored) != ENOENT;
         });
}

// Every row gets its own recorded step, and a failed move does not stop the loop; its outcome is
// kept in that row's entry.
std::vector<ReplacedFile> replace_old_editions(const FolderLock& lock, const std::vector<SavedFile>& rows,
                                               const std::string& replaced_by) {
  std::vector<ReplacedFile> replaced;
  for (const SavedFile& row : rows) {
    // The new name is picked before that file's move, so it accounts for the files already moved
    // in earlier turns of the loop.
    ReplacedFile file{row.file_name, replaced_name(lock.folder(), row.file_name), {}};
    file.outcome = move_recorded_file(lock, {row.file_name, file.new_name, replaced_by, false});
    replaced.push_back(std::move(file));
  }
  return replaced;
}

std::string changed_copy_name(std::string_view name) {
  const auto [stem, extension] = split_extension(name);
  return stem + " (已修改)" + extension;
}

}  // namespace tolvaren
