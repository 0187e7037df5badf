// A write past the file-size limit (ulimit -f) raises SIGXFSZ, which ends the process by default.
// Programs that download call this at start, so that such a write fails with EFBIG instead and
// the download ends with its usual "cannot write the file" failure.
#pragma once

namespace tolvaren {

// Ignores SIGXFSZ for the whole process. Call before any thread starts.
void ignore_file_size_signal();

}  // namespace tolvaren
