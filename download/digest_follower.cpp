#include "download/digest_follower.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "files/file_system.h"

namespace tolvaren {

namespace {

constexpr int64_t kChunkBytes = 1 << 20;

}  // namespace

std::string sha256_of_first_bytes(int fd, int64_t size) {
  std::vector<char> buffer(static_cast<size_t>(std::min(kChunkBytes, std::max<int64_t>(size, 1))));
  Sha256 digest;
  for (int64_t done = 0; done < size;) {
    const int64_t got = read_at(fd, buffer.data(), static_cast<size_t>(std::min<int64_t>(
                                                       static_cast<int64_t>(buffer.size()), size - done)),
                                done);
    if (got <= 0) return {};
    digest.update(std::string_view(buffer.data(), static_cast<size_t>(got)));
    done += got;
  }
  return digest.finish();
}

DigestFollower::DigestFollower(int fd) : fd_(fd), thread_([this] { run(); }) {}

DigestFollower::~DigestFollower() {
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
    known_ = std::max(known_, size);
  }
  changed_.notify_all();
}

std::string DigestFollower::finish(int64_t size) {
  grown(size);
  {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return digested_ >= size || failed_; });
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
  return failed_ || digested_ != size ? std::string() : digest_.finish();
}

void DigestFollower::run() {
  std::vector<char> buffer(static_cast<size_t>(kChunkBytes));
  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    changed_.wait(lock, [&] { return stop_ || known_ > digested_; });
    if (stop_ || failed_) return;
    const int64_t offset = digested_;
    const auto want = static_cast<size_t>(std::min(kChunkBytes, known_ - digested_));
    lock.unlock();
    const int64_t got = read_at(fd_, buffer.data(), want, offset);
    if (got > 0) digest_.update(std::string_view(buffer.data(), static_cast<size_t>(got)));
    lock.lock();
    if (got <= 0) {
      failed_ = true;  // the file is shorter than told, or cannot be read
    } else {
      digested_ += got;
    }
    changed_.notify_all();
    if (failed_) return;
  }
}

}  // namespace tolvaren
