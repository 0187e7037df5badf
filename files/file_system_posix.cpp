// The file calls on Linux: flock(2), pread(2), fsync(2), renameat2(2) with RENAME_NOREPLACE.
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "files/file_system.h"

namespace tolvaren {

std::filesystem::path path_from_utf8(std::string_view utf8) { return std::filesystem::path(utf8); }

std::string utf8_of(const std::filesystem::path& path) { return path.string(); }

int lock_file(int fd, LockKind kind, bool wait) {
  const int operation = (kind == LockKind::shared ? LOCK_SH : LOCK_EX) | (wait ? 0 : LOCK_NB);
  for (;;) {
    if (::flock(fd, operation) == 0) return 0;
    if (errno == EINTR) continue;
    // A file system without locks (some network ones) cannot lock: go on unlocked.
    if (errno == ENOLCK || errno == EOPNOTSUPP) return 0;
    return errno == EAGAIN ? EWOULDBLOCK : errno;
  }
}

int64_t read_at(int fd, char* buffer, size_t size, int64_t offset) {
  for (;;) {
    const ssize_t got = ::pread(fd, buffer, size, static_cast<off_t>(offset));
    if (got >= 0 || errno != EINTR) return got;
  }
}

int sync_file(int fd) { return ::fsync(fd) == 0 ? 0 : errno; }

int truncate_file(int fd, int64_t size) {
  return ::ftruncate(fd, static_cast<off_t>(size)) == 0 ? 0 : errno;
}

void sync_folder(const std::filesystem::path& folder) {
  const UniqueFd directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory) ::fsync(directory.get());
}

std::optional<int64_t> file_size_of(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) return std::nullopt;
  return static_cast<int64_t>(status.st_size);
}

std::optional<OpenFileFacts> open_file_facts(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) return std::nullopt;
  return OpenFileFacts{static_cast<int64_t>(status.st_size), static_cast<uint64_t>(status.st_nlink),
                       static_cast<uint32_t>(status.st_mode & 07777)};
}

void set_permissions(int fd, uint32_t permissions) { ::fchmod(fd, static_cast<mode_t>(permissions)); }

int folder_write_error(const std::filesystem::path& folder) {
  return ::access(folder.c_str(), W_OK | X_OK) == 0 ? 0 : errno;
}

bool is_same_file(int fd, const std::filesystem::path& path) {
  struct stat open_file {};
  struct stat named {};
  return ::fstat(fd, &open_file) == 0 && ::lstat(path.c_str(), &named) == 0 &&
         open_file.st_dev == named.st_dev && open_file.st_ino == named.st_ino;
}

bool is_plain_file_entry(const std::filesystem::path& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

int rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without RENAME_NOREPLACE: link(2) fails with EEXIST when the name is taken,
  // and the old name is removed after.
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  ::unlink(from.c_str());
  return 0;
}

int rename_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
  return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

void remove_file(const std::filesystem::path& path) { ::unlink(path.c_str()); }

UniqueFd create_temporary_file(const std::filesystem::path& folder, std::string_view prefix,
                               std::filesystem::path& created) {
  std::string name = (folder / prefix).string() + "XXXXXX";
  UniqueFd fd(::mkostemp(name.data(), O_CLOEXEC));
  if (fd) created = name;
  return fd;
}

ReadOpening open_for_reading(const std::filesystem::path& path) {
  ReadOpening opening;
  // O_NONBLOCK: a FIFO at the name must not hang; it is refused below.
  opening.fd = UniqueFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!opening.fd) {
    opening.error = errno;
    return opening;
  }
  struct stat status {};
  if (::fstat(opening.fd.get(), &status) != 0) {
    opening.error = errno;
    opening.fd = UniqueFd();
  } else if (!S_ISREG(status.st_mode)) {
    opening.not_plain = true;
    opening.fd = UniqueFd();
  }
  return opening;
}

UniqueFd open_to_read(const std::filesystem::path& path) {
  return UniqueFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
}

int wait_readable(int fd, int milliseconds) {
  pollfd ready{fd, POLLIN, 0};
  return ::poll(&ready, 1, milliseconds);
}

UniqueFd lock_folder(const std::filesystem::path& folder, LockKind kind) {
  UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd) {
    if (const int error = lock_file(fd.get(), kind, /*wait=*/true); error != 0) {
      errno = error;
      return UniqueFd();
    }
  }
  return fd;
}

std::string system_error_text(int error) {
  return std::error_code(error, std::generic_category()).message();
}

}  // namespace tolvaren
