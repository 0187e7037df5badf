/*
 * Calls write(2) until every byte is out, retrying on EINTR and moving past each short write.
 */
#include "files/write_all.h"

#include <unistd.h>

#include <cerrno>

namespace tolvaren {

bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t written = ::write(fd, data.data(), data.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

}  // namespace tolvaren
