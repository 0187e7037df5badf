/*
 * Computes the SHA-256 and a StreamCheck of a file through pread. read_back_first_bytes does it in
 * one pass on the caller's thread, while DigestFollower's thread trails a writer. The writer calls
 * grown as the file lengthens and finish once with the final size. The thread reads chunks between
 * digested_ and known_ with the mutex released. Both paths feed take, so their digests and checks
 * agree.
 */
#include "download/digest_follower.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "files/file_system.h"

namespace tolvaren {

namespace {

constexpr int64_t kChunkBytes = 1 << 20;

// Adds the bytes read at `offset` to the digest, and those from `check_from` on to the check.
void take(Sha256& digest, StreamCheck& check, int64_t check_from, std::string_view bytes, int64_t offset) {
  digest.update(bytes);
  // Example with check_from 100: 50 bytes at offset 0 go only into the digest, while 50 bytes at
  // offset 80 give the check their last 30.
  if (offset + static_cast<int64_t>(bytes.size()) <= check_from) return;
  const auto skip = static_cast<size_t>(std::max<int64_t>(check_from - offset, 0));
  check.update(bytes.substr(skip));
}

}  // namespace

ReadBack read_back_first_bytes(int fd, int64_t size, int64_t check_from) {
  // Sized between 1 byte and one chunk. For size 0 the loop never runs and the digest of nothing
  // is returned.
  std::vector<char> buffer(static_cast<size_t>(std::min(kChunkBytes, std::max<int64_t>(size, 1))));
  Sha256 digest;
  StreamCheck check;
  ReadBack result;
  for (int64_t done = 0; done < size;) {
    const int64_t got = read_at(fd, buffer.data(), static_cast<size_t>(std::min<int64_t>(
                                                       static_cast<int64_t>(buffer.size()), size - done)),
                                done);
    // A read of 0 means the file ended early, and the sha256 stays empty.
    if (got <= 0) {
      result.error = got < 0 ? errno : 0;
      return result;
    }
    take(digest, check, check_from, std::string_view(buffer.data(), static_cast<size_t>(got)), done);
    done += got;
  }
  result.sha256 = digest.finish();
  result.check = check.value();
  return result;
}

DigestFollower::DigestFollower(int fd, int64_t check_from)
    : fd_(fd), check_from_(check_from), thread_([this] { run(); }) {}

DigestFollower::~DigestFollower() {
  // finish has already joined the thread.
  if (!thread_.joinable()) return;  // finished
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void DigestFollower::grown(int64_t size) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    // max keeps a late, smaller size from shrinking known_.
    known_ = std::max(known_, size);
  }
  changed_.notify_all();
}

ReadBack DigestFollower::finish(int64_t size) {
  grown(size);
  {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return digested_ >= size || failed_; });
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
  ReadBack result;
  result.error = error_;
  // A digest past size, when grown was told more before, also gives an empty digest.
  if (failed_ || digested_ != size) return result;
  result.sha256 = digest_.finish();
  result.check = check_.value();
  return result;
}

void DigestFollower::run() {
  std::vector<char> buffer(static_cast<size_t>(kChunkBytes));
  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    changed_.wait(lock, [&] { return stop_ || known_ > digested_; });
    if (stop_ || failed_) return;
    const int64_t offset = digested_;
    const auto want = static_cast<size_t>(std::min(kChunkBytes, known_ - digested_));
    // Unlocked so that grown and finish never wait on a disk read.
    lock.unlock();
    const int64_t got = read_at(fd_, buffer.data(), want, offset);
    const int read_error = got < 0 ? errno : 0;
    // digest_ and check_ are touched only here until the join in finish.
    if (got > 0) take(digest_, check_, check_from_, std::string_view(buffer.data(), static_cast<size_t>(got)), offset);
    lock.lock();
    if (got <= 0) {
      failed_ = true;  // the file is shorter than told, or cannot be read
      error_ = read_error;
    } else {
      digested_ += got;
    }
    changed_.notify_all();
    if (failed_) return;
  }
}

}  // namespace tolvaren
