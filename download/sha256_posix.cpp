// The digest steps over OpenSSL's EVP interface (libcrypto).
#include <openssl/evp.h>

#include "download/sha256.h"

namespace tolvaren {

struct Sha256::Context {
  EVP_MD_CTX* md;
  // The context owns `md` and frees it when deleted through FreeContext.
  ~Context() { EVP_MD_CTX_free(md); }
};

void Sha256::FreeContext::operator()(Context* context) const { delete context; }

Sha256::Context* Sha256::new_context() {
  EVP_MD_CTX* md = EVP_MD_CTX_new();
  // A null result makes the Sha256 constructor mark the digest failed.
  return md == nullptr ? nullptr : new Context{md};
}

bool Sha256::start(Context& context) {
  // Initialising an existing context starts it over, so finish can reuse it.
  return EVP_DigestInit_ex(context.md, EVP_sha256(), nullptr) == 1;
}

bool Sha256::add(Context& context, std::string_view bytes) {
  return EVP_DigestUpdate(context.md, bytes.data(), bytes.size()) == 1;
}

bool Sha256::end(Context& context, unsigned char (&out)[kBytes]) {
  unsigned int size = 0;
  // The digest counts as done only if it is exactly 32 bytes long.
  return EVP_DigestFinal_ex(context.md, out, &size) == 1 && size == kBytes;
}

}  // namespace tolvaren
