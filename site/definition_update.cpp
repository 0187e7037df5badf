/*
 * Checks and judges published definition updates. signature_holds decodes a base64 Ed25519
 * signature and each key with libsodium, and succeeds when any well-formed key verifies the exact
 * bytes. judge_update refuses, in this order, for a malformed key, a signature that does not hold,
 * a layer that judge_layer refuses, and a serial not above the installed one. fetch_update fetches
 * the file and then the file's address with ".sig" appended, and passes both to judge_update.
 * installed_serial supplies the serial to beat.
 */
#include "site/definition_update.h"

#include <sodium.h>

#include <utility>

namespace tolvaren {

namespace {

// The bytes of `base64` (standard alphabet, padding; blanks and line ends ignored) when they are
// exactly `size` bytes.
std::optional<std::string> decode(std::string_view base64, size_t size) {
  // One byte of room beyond `size`, so any decoding longer or shorter than `size` is refused.
  std::string out(size + 1, '\0');
  size_t length = 0;
  const char* end = nullptr;
  // The decoding must use the whole input: trailing characters that are not base64 or ignored
  // blanks make `end` stop early.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), base64.data(),
                        base64.size(), " \t\r\n", &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != base64.data() + base64.size() || length != size) {
    return std::nullopt;
  }
  out.resize(size);
  return out;
}

DefinitionUpdate refused(UpdateRefusal refusal, std::string detail) {
  DefinitionUpdate update;
  update.refusal = refusal;
  update.detail = std::move(detail);
  return update;
}

}  // namespace

bool signature_holds(std::string_view file, std::string_view signature_base64,
                     const std::vector<std::string>& keys_base64, std::string* bad_key) {
  // When libsodium cannot be initialised, no signature holds.
  if (sodium_init() < 0) return false;
  // Decoded once; a malformed signature matches no key, but the keys are still checked so a bad
  // one is named.
  const std::optional<std::string> signature = decode(signature_base64, crypto_sign_BYTES);
  bool holds = false;
  for (const std::string& key_base64 : keys_base64) {
    const std::optional<std::string> key = decode(key_base64, crypto_sign_PUBLICKEYBYTES);
    if (!key) {
      // Only the first malformed key is recorded.
      if (bad_key != nullptr && bad_key->empty()) *bad_key = key_base64;
      continue;
    }
    // Once one key verifies, the rest are not verified, but the loop still checks their form.
    holds = holds ||
            (signature && crypto_sign_verify_detached(
                              reinterpret_cast<const unsigned char*>(signature->data()),
                              reinterpret_cast<const unsigned char*>(file.data()), file.size(),
                              reinterpret_cast<const unsigned char*>(key->data())) == 0);
  }
  return holds;
}

DefinitionUpdate judge_update(std::string file, std::string_view signature_base64,
                              const std::vector<std::string>& keys_base64,
                              int64_t installed_serial, std::string_view program_version,
                              const std::string& origin) {
  std::string bad_key;
  const bool holds = signature_holds(file, signature_base64, keys_base64, &bad_key);
  // A malformed key refuses the update even when another key verified it.
  if (!bad_key.empty()) return refused(UpdateRefusal::bad_key, bad_key);
  if (!holds) return refused(UpdateRefusal::bad_signature, "");
  const DefinitionSource source{DefinitionLayerKind::update, origin, file, ""};
  // The file is judged as a layer over the built-in definition, not over the installed update.
  LayerJudgement judgement = judge_layer(source, builtin_site_definition(), program_version);
  if (!judgement.definition) {
    DefinitionUpdate update = refused(UpdateRefusal::refused, "");
    update.layer = std::move(judgement.refusal);
    return update;
  }
  // A file that sets no serial of its own is refused as not newer, even when the serial it
  // inherits is higher.
  if (!judgement.parse.layer.values[static_cast<size_t>(DefinitionKey::serial)] ||
      judgement.definition->serial() <= installed_serial) {
    return refused(UpdateRefusal::not_newer, std::to_string(judgement.definition->serial()) + " <= " +
                                                 std::to_string(installed_serial));
  }
  DefinitionUpdate update;
  update.name = judgement.definition->name();
  update.serial = judgement.definition->serial();
  update.text = std::move(file);
  return update;
}

int64_t installed_serial(const std::optional<std::string>& installed) {
  if (installed) {
    const DefinitionParse parsed = parse_definition(*installed, "");
    const auto& serial = parsed.layer.values[static_cast<size_t>(DefinitionKey::serial)];
    // An installed text that does not parse, or has no serial line, falls back to the built-in
    // definition's serial.
    if (parsed.ok() && serial) return std::stoll(*serial);
  }
  return builtin_site_definition().serial();
}

DefinitionUpdate fetch_update(const std::string& url, const PageFetchLimits& limits,
                              const std::atomic<bool>* cancel,
                              const std::vector<std::string>& keys_base64, int64_t installed_serial,
                              std::string_view program_version) {
  FetchedPage file = fetch_page(Text(url), limits, cancel);
  if (!file.whole() || !file.status_ok()) return refused(UpdateRefusal::file_failed, url);
  // The signature is requested only after the file came whole with a success status.
  FetchedPage signature = fetch_page(Text(url + ".sig"), limits, cancel);
  if (!signature.whole() || !signature.status_ok()) {
    return refused(UpdateRefusal::signature_failed, url + ".sig");
  }
  return judge_update(std::move(file.body.data()), signature.body.view(), keys_base64,
                      installed_serial, program_version, url);
}

}  // namespace tolvaren
