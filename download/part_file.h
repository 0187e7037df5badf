// The ".part" file a download writes into: created or reopened for resuming, locked so that no
// second download writes the same file, and renamed to the final name once complete. It is never
// opened through a symlink, and a file that also has other names (hard links) or is not a
// regular file is never written. The lock binds downloads only: another program may still cut
// or overwrite the file, so its size is checked after every write and before the rename, and
// the bytes read back for its digest are checked against those written (file_changed).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "download/digest_follower.h"
#include "download/download_error.h"
#include "download/stream_check.h"
#include "files/plain_file.h"

namespace tolvaren {

struct PartFileOpening;

class PartFile {
 public:
  // Opens `path` for appending (creating it) and takes an exclusive lock on it.
  static PartFileOpening open(const std::filesystem::path& path);

  PartFile(PartFile&& other) noexcept;
  PartFile& operator=(PartFile&&) = delete;
  PartFile(const PartFile&) = delete;
  ~PartFile();

  const std::filesystem::path& path() const { return path_; }
  int64_t size() const { return size_; }
  // Appends all of `data`; cannot_write_file (with errno) when the disk refuses, file_changed when
  // the file's size afterwards is not the bytes it held plus those appended.
  DownloadError append(const char* data, size_t size);
  // Up to `limit` bytes from the file's start (fewer when it is shorter or cannot be read).
  std::string head(size_t limit) const;
  // Sets `sha256` to the SHA-256 of the file's bytes (64 lowercase hex digits), read back from
  // the file. file_changed (and an empty `sha256`) when the file's size is not what was written
  // or the bytes read are not those appended since open() or truncate(); cannot_write_file when
  // it cannot be read. A file past kFollowFromBytes is read on a thread of its own as its bytes
  // are appended, a smaller one here. Call it once, after the last append.
  DownloadError digest(std::string& sha256);
  // Empties the file, for a download that starts again.
  DownloadError truncate();
  // True while the open file still has its name (its folder was not removed, nothing replaced it).
  bool still_in_place() const;
  // Renames the file to `target` and removes its record, or with `keep_record` moves it beside
  // the saved file (keep_download_record); file_changed, and no rename, when its size is not
  // what was written. Without `replace_existing`, a file already at `target` stays and the free
  // name "stem (n).ext" beside it is used instead. `saved_as` gets the final path.
  DownloadError finish(const std::filesystem::path& target, bool replace_existing, bool keep_record,
                       std::filesystem::path& saved_as);
  // Removes the file and its record, if they are still in place.
  void discard();

 private:
  // Smaller files are digested at the end: they cost less to read than a thread costs to start.
  static constexpr int64_t kFollowFromBytes = int64_t{4} << 20;

  static PartFileOpening open_once(const std::filesystem::path& path);

  PartFile(std::filesystem::path path, UniqueFd fd, int64_t size)
      : path_(std::move(path)), fd_(std::move(fd)), size_(size), checked_from_(size) {}

  // file_changed when the open file's size is not size_.
  DownloadError check_size() const;

  std::filesystem::path path_;
  UniqueFd fd_;
  int64_t size_ = 0;
  // The bytes from this offset on were appended by this object (those before came with the
  // file), and written_ is their check.
  int64_t checked_from_ = 0;
  StreamCheck written_;
  // Follows the appends once the file passes kFollowFromBytes; destroyed before fd_ closes.
  std::unique_ptr<DigestFollower> follower_;
};

// rename(2) that fails with EEXIST (-1, errno set) instead of replacing `to`; 0 when done.
int rename_keeping_existing(const std::filesystem::path& from, const std::filesystem::path& to);

// What PartFile::open found at a path.
struct PartFileOpening {
  std::optional<PartFile> file;
  bool created = false;    // the file did not exist before
  bool not_plain = false;  // a link, a hard-linked file or no regular file: left untouched
  DownloadError error;     // when neither: file_busy (another download holds it) or cannot_write_file
};

}  // namespace tolvaren
