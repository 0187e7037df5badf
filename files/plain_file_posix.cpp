// open(2) with O_NOFOLLOW and O_NONBLOCK, then fstat(2) decides.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "files/plain_file.h"
#include "files/plain_file_once.h"

namespace tolvaren {

PlainFile open_plain_file_once(const std::filesystem::path& path, int flags, mode_t mode, bool& vanished) {
  PlainFile result;
  // O_NONBLOCK keeps a FIFO or a device from hanging the open; it is cleared below.
  const int safe_flags = (flags & ~O_CREAT) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  if (flags & O_CREAT) {
    // Only a create with O_EXCL is sure to have made the file: it refuses anything already there,
    // a dangling symlink included.
    result.fd = UniqueFd(::open(path.c_str(), safe_flags | O_CREAT | O_EXCL, mode));
    result.created = static_cast<bool>(result.fd);
    if (!result.fd && errno != EEXIST) {
      result.error = errno;
      return result;
    }
  }
  if (!result.fd) {
    result.fd = UniqueFd(::open(path.c_str(), safe_flags));
    if (!result.fd) {
      if (errno == ENOENT && (flags & O_CREAT)) {
        vanished = true;
        return result;
      }
      // ELOOP: a symlink; ENXIO: a FIFO without a writer or a socket.
      if (errno == ELOOP || errno == ENXIO || errno == EISDIR) {
        result.not_plain = true;
      } else {
        result.error = errno;
      }
      return result;
    }
  }
  struct stat status {};
  if (::fstat(result.fd.get(), &status) != 0) {
    result.error = errno;
    result.fd = UniqueFd();
    return result;
  }
  if (S_ISREG(status.st_mode) && status.st_nlink == 0 && (flags & O_CREAT)) {
    vanished = true;
    result.fd = UniqueFd();
    return result;
  }
  if (!S_ISREG(status.st_mode) || status.st_nlink != 1) {
    result.not_plain = true;
    result.fd = UniqueFd();
    return result;
  }
  const int status_flags = ::fcntl(result.fd.get(), F_GETFL);
  if (status_flags < 0 || ::fcntl(result.fd.get(), F_SETFL, status_flags & ~O_NONBLOCK) != 0) {
    result.error = errno;
    result.fd = UniqueFd();
  }
  return result;
}

}  // namespace tolvaren
