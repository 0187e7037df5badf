// The SHA-256 of a file that is being written, computed on a thread of its own while the writer
// goes on: it reads what has been written so far and follows the file as it grows. The digest of
// a big download is then ready soon after its last byte, instead of costing a second pass over
// the file once it is saved.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "download/sha256.h"

namespace tolvaren {

// The SHA-256 of the first `size` bytes of the file open at `fd`, read with pread on the calling
// thread; empty when the file could not be read that far.
std::string sha256_of_first_bytes(int fd, int64_t size);

class DigestFollower {
 public:
  // Digests the file open at `fd` from its first byte (pread: the fd's offset is left alone).
  // `fd` must stay open until the follower is gone.
  explicit DigestFollower(int fd);
  DigestFollower(const DigestFollower&) = delete;
  DigestFollower& operator=(const DigestFollower&) = delete;
  ~DigestFollower();  // stops the thread and waits for it

  // The file now holds `size` bytes; the thread reads up to there.
  void grown(int64_t size);

  // Waits until the file's first `size` bytes are digested and returns their digest (64 lowercase
  // hex digits); empty when the file could not be read that far. Once only.
  std::string finish(int64_t size);

 private:
  void run();

  const int fd_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int64_t known_ = 0;     // bytes the file holds, as told
  int64_t digested_ = 0;  // bytes read into the digest
  bool failed_ = false;   // a read failed or ended early
  bool stop_ = false;
  Sha256 digest_;         // the thread's alone until it has ended
  std::thread thread_;    // last: it starts once the rest is there
};

}  // namespace tolvaren
