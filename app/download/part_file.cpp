// The .part file on POSIX: open + flock, write(2) loops, renameat2 without replacing.
#include "app/download/part_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "app/download/file_name.h"

namespace tolvaren {

namespace {

// A cannot_write_file error carrying the errno that caused it; the other fields keep their
// defaults.
DownloadError write_failure(int error_number) {
  DownloadError error;
  error.failure = DownloadFailure::cannot_write_file;
  error.system_error = error_number;
  return error;
}

// rename(2) that fails with EEXIST instead of replacing `to`.
int rename_keeping_existing(const char* from, const char* to) {
  // With RENAME_NOREPLACE an existing `to` gives EEXIST. Only EINVAL or ENOSYS (flag or call not
  // supported) lead to the hard-link path; every other failure returns -1 with errno kept.
  if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  // A file system without RENAME_NOREPLACE: a hard link refuses an existing name just as well.
  if (link(from, to) != 0) return -1;
  // Once link has succeeded both names refer to the file, and removing `from` completes the move.
  unlink(from);
  return 0;
}

}  // namespace

// O_CREAT without O_TRUNC keeps the bytes of an existing .part file, so a download can resume from
// where it stopped.
std::optional<PartFile> PartFile::open(const std::filesystem::path& path, DownloadError& error) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = write_failure(errno);
    return std::nullopt;
  }
  // LOCK_NB makes a lock held elsewhere fail at once with EWOULDBLOCK instead of waiting. errno is
  // saved first because close may change it.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int lock_error = errno;
    ::close(fd);
    if (lock_error == EWOULDBLOCK) {
      error.failure = DownloadFailure::file_busy;
    } else {
      error = write_failure(lock_error);
    }
    return std::nullopt;
  }
  // The end offset becomes size_ and is also where the next write lands, since the file is opened
  // without O_APPEND.
  const off_t end = lseek(fd, 0, SEEK_END);
  if (end < 0) {
    error = write_failure(errno);
    ::close(fd);
    return std::nullopt;
  }
  return PartFile(path, fd, end);
}

PartFile::PartFile(PartFile&& other) noexcept
    : path_(std::move(other.path_)), fd_(other.fd_), size_(other.size_) {
  // The moved-from object gets -1, so its destructor does not close the descriptor the new object
  // now owns.
  other.fd_ = -1;
}

PartFile::~PartFile() {
  if (fd_ >= 0) ::close(fd_);
}

// write may take fewer bytes than asked, so the loop advances past each part. For example, 10000
// bytes might go as 4096 and then 5904. EINTR retries the same write; size_ already counts what
// was written before a later failure.
DownloadError PartFile::append(const char* data, size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd_, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return write_failure(errno);
    }
    data += written;
    size -= static_cast<size_t>(written);
    size_ += written;
  }
  return {};
}

DownloadError PartFile::truncate() {
  // ftruncate leaves the offset where it was, so the seek back to 0 is needed for the next append
  // to write from the start.
  if (ftruncate(fd_, 0) != 0 || lseek(fd_, 0, SEEK_SET) != 0) return write_failure(errno);
  size_ = 0;
  return {};
}

DownloadError PartFile::finish(const std::filesystem::path& target, bool replace_existing,
                               std::filesystem::path& saved_as) {
  // std::rename replaces a file already at `target`.
  if (replace_existing) {
    if (std::rename(path_.c_str(), target.c_str()) != 0) return write_failure(errno);
    saved_as = target;
    return {};
  }
  std::filesystem::path destination = target;
  for (int tries = 0; tries < 100; ++tries) {
    if (rename_keeping_existing(path_.c_str(), destination.c_str()) == 0) {
      saved_as = destination;
      return {};
    }
    // Only EEXIST moves on to a freshly numbered name; after 100 taken names the result is EEXIST.
    if (errno != EEXIST) return write_failure(errno);
    // Something took the name while we downloaded: never overwrite it.
    destination = target.parent_path() / free_file_name_in(target.parent_path(), target.filename().string());
  }
  return write_failure(EEXIST);
}

}  // namespace tolvaren
