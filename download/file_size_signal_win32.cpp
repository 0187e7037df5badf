// Windows has no file-size signal: a write past a limit fails as a write.
#include "download/file_size_signal.h"

namespace tolvaren {

void ignore_file_size_signal() {}

}  // namespace tolvaren
