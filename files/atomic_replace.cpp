// mkostemp in the target's folder, write, fsync, close, rename.
#include "files/atomic_replace.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "files/plain_file.h"
#include "files/write_all.h"

namespace tolvaren {

int replace_file_atomically(const std::filesystem::path& target, std::string_view content) {
  // A short fixed name, so that a target name near the length limit still leaves room for it.
  std::string temporary = (target.parent_path() / ".tolvaren-XXXXXX").string();
  UniqueFd fd(::mkostemp(temporary.data(), O_CLOEXEC));
  if (!fd) return errno;
  int error = 0;
  if (!write_all(fd.get(), content) || ::fsync(fd.get()) != 0) error = errno;
  // close(2) may report a write that failed late (e.g. on a network file system).
  if (::close(fd.release()) != 0 && error == 0) error = errno;
  if (error == 0 && std::rename(temporary.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) ::unlink(temporary.c_str());
  return error;
}

}  // namespace tolvaren
