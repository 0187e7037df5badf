// The SHA-256 of a file that is being written, computed on a thread of its own while the writer
// goes on: it reads what has been written so far and follows the file as it grows. The digest of
// a big download is then ready soon after its last byte, instead of costing a second pass over
// the file once it is saved. The same reads give a StreamCheck of the bytes from a given offset
// on, which the writer compares with its own check of what it wrote there.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "download/sha256.h"
#include "download/stream_check.h"

namespace tolvaren {

// What reading back the first bytes of a file gave.
struct ReadBack {
  std::string sha256;  // of those bytes, 64 lowercase hex digits; empty when they could not be read
  int error = 0;       // errno of a failed read; 0 when the file simply ended early
  uint64_t check = 0;  // StreamCheck of the bytes from the `check_from` offset on
};

// The first `size` bytes of the file open at `fd`, read with pread on the calling thread.
ReadBack read_back_first_bytes(int fd, int64_t size, int64_t check_from = 0);

class DigestFollower {
 public:
  // Digests the file open at `fd` from its first byte (pread: the fd's offset is left alone), and
  // checks its bytes from `check_from` on. `fd` must stay open until the follower is gone.
  explicit DigestFollower(int fd, int64_t check_from = 0);
  DigestFollower(const DigestFollower&) = delete;
  DigestFollower& operator=(const DigestFollower&) = delete;
  ~DigestFollower();  // stops the thread and waits for it

  // The file now holds `size` bytes; the thread reads up to there.
  void grown(int64_t size);

  // Waits until the file's first `size` bytes are read and returns what they gave (an empty digest
  // when the file could not be read that far). Once only.
  ReadBack finish(int64_t size);

 private:
  void run();

  const int fd_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int64_t known_ = 0;     // bytes the file holds, as told
  int64_t digested_ = 0;  // bytes read into the digest
  bool failed_ = false;   // a read failed or ended early
  int error_ = 0;         // errno of the failed read
  bool stop_ = false;
  const int64_t check_from_;
  Sha256 digest_;         // these two are the thread's alone until it has ended
  StreamCheck check_;
  std::thread thread_;    // last: it starts once the rest is there
};

}  // namespace tolvaren
