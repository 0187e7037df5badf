// SHA-256 digests of saved files, as 64 lowercase hex digits: an incremental digest for bytes
// as they arrive, and the digest of a file in the folder read in chunks. Over the platform's
// digest: OpenSSL's EVP interface (sha256_posix.cpp) or Windows' BCrypt (sha256_win32.cpp).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace tolvaren {

class Sha256 {
 public:
  Sha256();
  Sha256(Sha256&&) noexcept;
  Sha256& operator=(Sha256&&) noexcept;
  ~Sha256();

  // Adds `bytes` to the digest.
  void update(std::string_view bytes);

  // The digest of every byte added since construction or the last finish(), as 64 lowercase hex
  // digits, and starts over; empty when libcrypto failed (out of memory).
  std::string finish();

 private:
  struct Context;  // the platform's digest state
  struct FreeContext {
    void operator()(Context* context) const;
  };
  static constexpr size_t kBytes = 32;
  // The platform's steps: a new context (null when out of memory), start it over, add bytes,
  // and end with the digest in `out`. Each false on failure.
  static Context* new_context();
  static bool start(Context& context);
  static bool add(Context& context, std::string_view bytes);
  static bool end(Context& context, unsigned char (&out)[kBytes]);
  std::unique_ptr<Context, FreeContext> context_;
  bool failed_ = false;
};

// The digest of `bytes` at once.
std::string sha256_of(std::string_view bytes);

struct FileDigest {
  std::string hex;         // 64 lowercase hex digits; empty on failure
  uint64_t bytes = 0;      // how many bytes were read
  bool not_plain = false;  // a link, a hard-linked file, a folder, a FIFO...: not read
  int error = 0;           // errno of another failure (ENOENT when there is no such file)

  bool ok() const { return !hex.empty(); }
};

// The digest of the rest of the file open at `fd`, read in chunks to its end.
FileDigest sha256_of_fd(int fd);

// The digest of the file at `path`, opened as open_plain_file opens it (never through a link).
FileDigest sha256_of_file(const std::filesystem::path& path);

}  // namespace tolvaren
