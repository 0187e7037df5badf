// A maintainer's Ed25519 key pair made for one test with openssl, as scripts/sign-definition
// takes it, and signatures as it makes them: the base64 of the signature of a text's exact bytes.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace tolvaren::testing {

class SigningKey {
 public:
  // Writes the key pair into `folder` (which outlives this object).
  explicit SigningKey(std::filesystem::path folder)
      : folder_(std::move(folder)), key_((folder_ / "key.pem").string()) {
    shell("openssl genpkey -algorithm ED25519 -out " + key_ + " 2>/dev/null");
    public_key_ = shell("openssl pkey -in " + key_ + " -pubout -outform DER | tail -c 32 | base64");
    while (!public_key_.empty() && public_key_.back() == '\n') public_key_.pop_back();
  }

  // The base64 of the raw 32-byte public key, as a definition_key= line takes it.
  const std::string& public_key() const { return public_key_; }

  std::string sign(const std::string& text) const {
    const std::filesystem::path to_sign = folder_ / "to-sign";
    std::ofstream(to_sign, std::ios::binary | std::ios::trunc) << text;
    return shell("openssl pkeyutl -sign -rawin -inkey " + key_ + " -in " + to_sign.string() + " | base64 -w0");
  }

 private:
  // The standard output of a shell command.
  static std::string shell(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[256];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    pclose(pipe);
    return out;
  }

  std::filesystem::path folder_;
  std::string key_;
  std::string public_key_;
};

}  // namespace tolvaren::testing
