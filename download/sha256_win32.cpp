// The digest steps over Windows' BCrypt (the same library curl's Schannel uses).
#include <windows.h>
#include <bcrypt.h>

#include <algorithm>

#include "download/sha256.h"

namespace tolvaren {

struct Sha256::Context {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  ~Context() {
    if (hash != nullptr) BCryptDestroyHash(hash);
    if (algorithm != nullptr) BCryptCloseAlgorithmProvider(algorithm, 0);
  }
};

void Sha256::FreeContext::operator()(Context* context) const { delete context; }

// Only the algorithm provider is opened here; start creates the hash object. On failure the handle
// is set to null before the delete, so the destructor does not close it.
Sha256::Context* Sha256::new_context() {
  auto* context = new Context;
  if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&context->algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) {
    context->algorithm = nullptr;
    delete context;
    return nullptr;
  }
  return context;
}

bool Sha256::start(Context& context) {
  // A previous hash object is destroyed first, so calling start again does not leave the old one
  // open.
  if (context.hash != nullptr) BCryptDestroyHash(context.hash);
  context.hash = nullptr;
  if (!BCRYPT_SUCCESS(BCryptCreateHash(context.algorithm, &context.hash, nullptr, 0, nullptr, 0, 0))) {
    context.hash = nullptr;
    return false;
  }
  return true;
}

bool Sha256::add(Context& context, std::string_view bytes) {
  while (!bytes.empty()) {
    // BCryptHashData takes a ULONG length, so bytes go in pieces of at most 2^30. Example: 3 ×
    // 2^30 bytes take three calls.
    const auto size = static_cast<ULONG>(std::min<size_t>(bytes.size(), 1u << 30));
    // The API takes a non-const pointer, which the const_cast supplies.
    auto* data = reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data()));
    if (!BCRYPT_SUCCESS(BCryptHashData(context.hash, data, size, 0))) return false;
    bytes.remove_prefix(size);
  }
  return true;
}

bool Sha256::end(Context& context, unsigned char (&out)[kBytes]) {
  const bool done = BCRYPT_SUCCESS(BCryptFinishHash(context.hash, out, kBytes, 0));
  // The hash object is destroyed whatever the outcome. hash is set to null so that finish's
  // following start creates a fresh one.
  BCryptDestroyHash(context.hash);
  context.hash = nullptr;
  return done;
}

}  // namespace tolvaren
