// The .part file: open without following links + an exclusive lock, write(2) loops, a rename
// that never replaces (files/ does each the platform's way).
#include "download/part_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "download/file_name.h"
#include "download/finished_download.h"
#include "download/part_record.h"
#include "files/file_system.h"
#include "files/plain_file.h"

namespace tolvaren {

namespace {

DownloadError write_failure(int error_number) {
  DownloadError error;
  error.failure = DownloadFailure::cannot_write_file;
  error.system_error = error_number;
  return error;
}

DownloadError changed_under_writer() {
  DownloadError error;
  error.failure = DownloadFailure::file_changed;
  return error;
}

}  // namespace

// How long the creator of a .part tries to lock it: 2 s in steps of 5 ms.
constexpr int kCreatorLockTries = 400;
constexpr auto kCreatorLockPause = std::chrono::milliseconds(5);
// How often an open starts over when its locked file lost its name.
constexpr int kReopenTries = 10;

int rename_keeping_existing(const std::filesystem::path& from, const std::filesystem::path& to) {
  const int error = rename_no_replace(from, to);
  if (error == 0) return 0;
  errno = error;
  return -1;
}

PartFileOpening PartFile::open(const std::filesystem::path& path) {
  // The lock is taken on the open file: should the download that held it have removed the
  // file meanwhile (a discarded .part), the lock is on a file without a name, so start over.
  for (int tries = 1;; ++tries) {
    PartFileOpening opening = open_once(path);
    if (!opening.file || opening.file->still_in_place() || tries == kReopenTries) return opening;
  }
}

PartFileOpening PartFile::open_once(const std::filesystem::path& path) {
  PartFileOpening opening;
  // O_APPEND: should another program cut the file short, the next write lands at its new end, so
  // the size no longer matches and the damage shows, instead of leaving a hole of zeros.
  PlainFile plain = open_plain_file(path, O_RDWR | O_CREAT | O_APPEND);
  opening.created = plain.created;
  opening.not_plain = plain.not_plain;
  if (!plain.fd) {
    if (!plain.not_plain) opening.error = write_failure(plain.error);
    return opening;
  }
  // A file we just created may be held for an instant by another download that opened it
  // between our open and our lock: finding no record, that one lets go at once.
  int error = lock_file(plain.fd.get(), LockKind::exclusive, /*wait=*/false);
  for (int tries = 0; error == EWOULDBLOCK && plain.created && tries < kCreatorLockTries; ++tries) {
    std::this_thread::sleep_for(kCreatorLockPause);
    error = lock_file(plain.fd.get(), LockKind::exclusive, /*wait=*/false);
  }
  if (error != 0) {
    if (error == EWOULDBLOCK) {
      opening.error.failure = DownloadFailure::file_busy;
    } else {
      opening.error = write_failure(error);
    }
    return opening;
  }
  const int64_t end = lseek(plain.fd.get(), 0, SEEK_END);
  if (end < 0) {
    opening.error = write_failure(errno);
    return opening;
  }
  opening.file.emplace(PartFile(path, std::move(plain.fd), end));
  return opening;
}

PartFile::PartFile(PartFile&& other) noexcept
    : path_(std::move(other.path_)),
      fd_(std::move(other.fd_)),
      size_(other.size_),
      checked_from_(other.checked_from_),
      written_(other.written_),
      follower_(std::move(other.follower_)) {}

PartFile::~PartFile() = default;

DownloadError PartFile::append(const char* data, size_t size) {
  written_.update(std::string_view(data, size));
  while (size > 0) {
    const ssize_t written = ::write(fd_.get(), data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return write_failure(errno);
    }
    data += written;
    size -= static_cast<size_t>(written);
    size_ += written;
  }
  if (DownloadError error = check_size(); !error.ok()) return error;
  if (!follower_ && size_ >= kFollowFromBytes) {
    follower_ = std::make_unique<DigestFollower>(fd_.get(), checked_from_);
  }
  if (follower_) follower_->grown(size_);
  return {};
}

DownloadError PartFile::check_size() const {
  const std::optional<int64_t> size = file_size_of(fd_.get());
  if (!size) return write_failure(errno);
  return *size == size_ ? DownloadError{} : changed_under_writer();
}

DownloadError PartFile::digest(std::string& sha256) {
  sha256.clear();
  if (DownloadError error = check_size(); !error.ok()) return error;
  ReadBack read;
  if (follower_) {
    read = follower_->finish(size_);
    follower_.reset();
  } else {
    read = read_back_first_bytes(fd_.get(), size_, checked_from_);
  }
  if (read.sha256.empty()) return read.error != 0 ? write_failure(read.error) : changed_under_writer();
  // The digest is of what the file held when it was read: it must be what was written there.
  if (read.check != written_.value()) return changed_under_writer();
  sha256 = std::move(read.sha256);
  return {};
}

std::string PartFile::head(size_t limit) const {
  std::string bytes(limit, '\0');
  size_t got = 0;
  while (got < limit) {
    const int64_t read = read_at(fd_.get(), bytes.data() + got, limit - got, static_cast<int64_t>(got));
    if (read <= 0) break;
    got += static_cast<size_t>(read);
  }
  bytes.resize(got);
  return bytes;
}

DownloadError PartFile::truncate() {
  follower_.reset();  // its bytes are gone; the next append starts a new digest
  if (const int error = truncate_file(fd_.get(), 0); error != 0) return write_failure(error);
  if (lseek(fd_.get(), 0, SEEK_SET) != 0) return write_failure(errno);
  size_ = 0;
  checked_from_ = 0;
  written_ = StreamCheck();
  return {};
}

bool PartFile::still_in_place() const {
  return is_same_file(fd_.get(), path_);
}

DownloadError PartFile::finish(const std::filesystem::path& target, bool replace_existing, bool keep_record,
                               std::filesystem::path& saved_as) {
  // rename(2) moves whatever has the name now: make sure that is still this file, as written.
  if (!still_in_place()) return write_failure(ENOENT);
  if (DownloadError error = check_size(); !error.ok()) return error;
  const auto saved = [&](const std::filesystem::path& at) {
    if (!keep_record || !keep_download_record(path_, at)) remove_part_record(path_);
    saved_as = at;
    return DownloadError{};
  };
  if (replace_existing) {
    if (const int error = rename_replace(path_, target); error != 0) return write_failure(error);
    return saved(target);
  }
  std::filesystem::path destination = target;
  for (int tries = 0; tries < 100; ++tries) {
    if (rename_keeping_existing(path_, destination) == 0) return saved(destination);
    if (errno != EEXIST) return write_failure(errno);
    // Something took the name while we downloaded: never overwrite it.
    destination = target.parent_path() / path_from_utf8(free_file_name_in(target.parent_path(), utf8_of(target.filename())));
  }
  return write_failure(EEXIST);
}

void PartFile::discard() {
  if (!still_in_place()) return;
  remove_file(path_);
  remove_part_record(path_);
}

}  // namespace tolvaren
