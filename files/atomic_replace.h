// Replacing a small file at once: a reader sees the old content or the new one, never a mix, and
// a crash leaves one of the two. The new content goes into a fresh file beside the target
// (created with O_EXCL, so never an existing file or a link's target), is flushed to the disk
// and renamed over the target; a link at the target's name is replaced, not followed.
#pragma once

#include <filesystem>
#include <string_view>

namespace tolvaren {

// Makes `content` the content of `target` (mode 0600 when it is created). 0, or the errno of the
// failed step; the target is then unchanged and no temporary file is left.
int replace_file_atomically(const std::filesystem::path& target, std::string_view content);

}  // namespace tolvaren
