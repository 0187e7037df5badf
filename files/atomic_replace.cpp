// A fresh temporary file in the target's folder, write, flush to the disk, close, rename over.
#include "files/atomic_replace.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "files/file_system.h"
#include "files/plain_file.h"
#include "files/write_all.h"

namespace tolvaren {

int replace_file_atomically(const std::filesystem::path& target, std::string_view content) {
  // A short fixed name, so that a target name near the length limit still leaves room for it.
  std::filesystem::path temporary;
  UniqueFd fd = create_temporary_file(target.parent_path(), ".tolvaren-", temporary);
  if (!fd) return errno;
  int error = 0;
  if (!write_all(fd.get(), content)) error = errno;
  if (error == 0) error = sync_file(fd.get());
  // close(2) may report a write that failed late (e.g. on a network file system).
  if (::close(fd.release()) != 0 && error == 0) error = errno;
  if (error == 0) error = rename_replace(temporary, target);
  if (error != 0) remove_file(temporary);
  return error;
}

}  // namespace tolvaren
