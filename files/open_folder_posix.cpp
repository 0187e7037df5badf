// renameat2(RENAME_NOREPLACE) between descriptors of the folders; where the file system lacks
// RENAME_NOREPLACE, link(2) then unlink(2) does the same.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "files/open_folder.h"

namespace tolvaren {

namespace {

void open_at(int at, const char* name, UniqueFd& fd, int& error) {
  fd = UniqueFd(::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  error = fd ? 0 : errno;
}

}  // namespace

OpenFolder OpenFolder::open(const std::filesystem::path& path) {
  OpenFolder folder;
  folder.path_ = path;
  open_at(AT_FDCWD, path.c_str(), folder.fd_, folder.error_);
  return folder;
}

OpenFolder OpenFolder::subfolder(const std::string& name, bool create) const {
  OpenFolder folder;
  folder.path_ = path_ / name;
  if (create && ::mkdirat(fd_.get(), name.c_str(), 0777) != 0 && errno != EEXIST) {
    folder.error_ = errno;
    return folder;
  }
  open_at(fd_.get(), name.c_str(), folder.fd_, folder.error_);
  return folder;
}

int OpenFolder::entry(const std::string& name, bool& regular) const {
  struct stat status {};
  if (::fstatat(fd_.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  regular = S_ISREG(status.st_mode);
  return 0;
}

int OpenFolder::move_no_replace(const std::string& from, const OpenFolder& target, const std::string& to) const {
  const int from_fd = fd_.get();
  const int to_fd = target.fd_.get();
  if (::renameat2(from_fd, from.c_str(), to_fd, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  if (::linkat(from_fd, from.c_str(), to_fd, to.c_str(), 0) != 0) return errno;
  if (::unlinkat(from_fd, from.c_str(), 0) != 0) {
    const int error = errno;
    ::unlinkat(to_fd, to.c_str(), 0);
    return error;
  }
  return 0;
}

void OpenFolder::sync() const { ::fsync(fd_.get()); }

}  // namespace tolvaren
