// The ".part" file a download writes into: created or reopened for resuming, locked so that no
// second download writes the same file, and renamed to the final name once complete. No Qt.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "app/download/download_error.h"

namespace tolvaren {

class PartFile {
 public:
  // Opens `path` for appending (creating it), and takes an exclusive lock on it. nullopt with
  // `error` set (file_busy when another download holds the lock, else cannot_write_file).
  static std::optional<PartFile> open(const std::filesystem::path& path, DownloadError& error);

  PartFile(PartFile&& other) noexcept;
  PartFile& operator=(PartFile&&) = delete;
  PartFile(const PartFile&) = delete;
  ~PartFile();

  int64_t size() const { return size_; }
  // Appends all of `data`; cannot_write_file (with errno) when the disk refuses.
  DownloadError append(const char* data, size_t size);
  // Empties the file, for a download that starts again.
  DownloadError truncate();
  // Renames the file to `target`. Without `replace_existing`, a file already at `target` stays
  // and the free name "stem (n).ext" beside it is used instead. `saved_as` gets the final path.
  DownloadError finish(const std::filesystem::path& target, bool replace_existing,
                       std::filesystem::path& saved_as);

 private:
  PartFile(std::filesystem::path path, int fd, int64_t size) : path_(std::move(path)), fd_(fd), size_(size) {}

  std::filesystem::path path_;
  int fd_ = -1;
  int64_t size_ = 0;
};

}  // namespace tolvaren
