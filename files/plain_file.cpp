// UniqueFd: the C runtime's close() on every platform.
#include "files/plain_file.h"

#include <unistd.h>

namespace tolvaren {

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

}  // namespace tolvaren
