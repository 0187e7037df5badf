// UniqueFd: the C runtime's close() on every platform; open_plain_file's tries around the
// platform's open_plain_file_once.
#include "files/plain_file.h"

#include <unistd.h>

#include <cerrno>

#include "files/plain_file_once.h"

namespace tolvaren {

namespace {

// How often a create starts over when the file it found went away before it was opened.
constexpr int kCreateTries = 10;

}  // namespace

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.release();
  }
  return *this;
}

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) ::close(fd_);
}

PlainFile open_plain_file(const std::filesystem::path& path, int flags, mode_t mode) {
  // Another program removed the file between our create's refusal and our open (or our open
  // and our look at it): with O_CREAT, try again rather than fail or call it no plain file.
  for (int tries = 1;; ++tries) {
    bool vanished = false;
    PlainFile result = open_plain_file_once(path, flags, mode, vanished);
    if (!vanished) return result;
    if (tries == kCreateTries) {
      result.error = ENOENT;
      return result;
    }
  }
}

}  // namespace tolvaren
