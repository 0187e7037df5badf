// Opening the files a download writes in the user's folder without being led elsewhere: never
// through a symlink, never blocking on a FIFO or a device, and only a regular file with exactly
// one link, since writing through a hard link would change a file under another name.
#pragma once

#include <sys/types.h>

#include <filesystem>

namespace tolvaren {

// Owns a file descriptor; closes it when destroyed.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd();

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_ = -1;
};

struct PlainFile {
  UniqueFd fd;
  bool created = false;    // this call made the file
  bool not_plain = false;  // a link, a hard-linked file, a folder, a FIFO...: left untouched
  int error = 0;           // errno of another failure (also ENOENT without O_CREAT)
};

// open(2) of `path` with `flags` (O_RDONLY, O_RDWR or O_WRONLY, optionally O_CREAT) for a regular
// file with a single link. The returned descriptor blocks as usual and is close-on-exec.
PlainFile open_plain_file(const std::filesystem::path& path, int flags, mode_t mode = 0666);

}  // namespace tolvaren
