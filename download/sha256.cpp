// SHA-256 over the platform's steps; a context that failed once yields empty digests until
// finish().
#include "download/sha256.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "files/plain_file.h"

namespace tolvaren {

namespace {

constexpr size_t kChunkBytes = 64 * 1024;

// Each byte becomes two digits, high nibble first: 0xA5 gives "a5".
std::string to_hex(const unsigned char* bytes, unsigned int size) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(size * 2);
  for (unsigned int i = 0; i < size; ++i) {
    hex += kHex[bytes[i] >> 4];
    hex += kHex[bytes[i] & 15];
  }
  return hex;
}

}  // namespace

// A failed context makes update a no-op and finish return empty.
Sha256::Sha256() : context_(new_context()) { failed_ = !context_ || !start(*context_); }

// A moved-from digest has no context and counts as failed.
Sha256::Sha256(Sha256&& other) noexcept : context_(std::move(other.context_)), failed_(other.failed_) {
  // The source keeps a null context_ and failed_ true. Its finish returns empty, and since
  // context_ stays null it stays failed.
  other.failed_ = true;
}

Sha256& Sha256::operator=(Sha256&& other) noexcept {
  if (this != &other) {
    context_ = std::move(other.context_);
    failed_ = other.failed_;
    other.failed_ = true;
  }
  return *this;
}

Sha256::~Sha256() = default;

void Sha256::update(std::string_view bytes) {
  // An empty piece never reaches add, so it cannot make the digest fail.
  if (failed_ || bytes.empty()) return;
  failed_ = !add(*context_, bytes);
}

std::string Sha256::finish() {
  std::string hex;
  if (!failed_) {
    unsigned char digest[kBytes];
    // If end fails, hex stays empty.
    if (end(*context_, digest)) hex = to_hex(digest, kBytes);
  }
  // The context starts over after every finish, failed or not, so a digest that failed works again
  // if start succeeds.
  failed_ = !context_ || !start(*context_);
  return hex;
}

std::string sha256_of(std::string_view bytes) {
  Sha256 digest;
  digest.update(bytes);
  return digest.finish();
}

FileDigest sha256_of_fd(int fd) {
  FileDigest result;
  Sha256 digest;
  // One 64 KiB buffer is reused for every read.
  std::string buffer(kChunkBytes, '\0');
  for (;;) {
    const auto got = ::read(fd, buffer.data(), static_cast<unsigned>(buffer.size()));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      result.error = errno;
      return result;
    }
    if (got == 0) break;
    digest.update(std::string_view(buffer.data(), static_cast<size_t>(got)));
    result.bytes += static_cast<uint64_t>(got);
  }
  result.hex = digest.finish();
  // An empty digest after a full read means the digest steps failed; that is reported as ENOMEM.
  // `bytes` still counts what was read.
  if (result.hex.empty()) result.error = ENOMEM;
  return result;
}

FileDigest sha256_of_file(const std::filesystem::path& path) {
  const PlainFile file = open_plain_file(path, O_RDONLY);
  // not_plain and error come from the PlainFile; hex stays empty, so ok() is false.
  if (!file.fd) {
    FileDigest result;
    result.not_plain = file.not_plain;
    result.error = file.error;
    return result;
  }
  return sha256_of_fd(file.fd.get());
}

}  // namespace tolvaren
