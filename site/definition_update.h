// A published definition and its signature: the base64 of an Ed25519 signature of the file's
// exact bytes, by a key the program trusts (the one built in, or a definition_key= of the
// settings). An update is taken only when the signature holds, its serial is higher than the
// installed one's, min_program allows this program and its tests pass over the built-in
// definition; anything else is refused and nothing changes.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "site/definition_layers.h"
#include "site/page_fetch.h"

namespace tolvaren {

// The base64 of the raw Ed25519 public key built into the program; its private half is kept
// by the maintainers, off every machine that builds or publishes the program.
inline constexpr char kBuiltinDefinitionKey[] = "wN/Y1FwDIoO7AqjJjiZVsVgFjLnLmR4EfhXWX6BAMuc=";

enum class UpdateRefusal {
  none,
  file_failed,       // the definition did not come (detail: its address)
  signature_failed,  // the signature did not come (detail: its address)
  bad_key,           // a definition_key= is no base64 of 32 bytes (detail: the key)
  bad_signature,     // no trusted key signed these bytes
  not_newer,         // its serial is not above the installed one (detail: both)
  refused,           // no definition, min_program too new or a test fails: see `layer`
};

struct DefinitionUpdate {
  UpdateRefusal refusal = UpdateRefusal::none;
  std::string detail;
  LayerRefusal layer;            // for UpdateRefusal::refused
  std::string text;              // the file's bytes, to install when taken
  std::string name;              // the taken definition's name and serial
  int64_t serial = 0;
  bool ok() const { return refusal == UpdateRefusal::none; }
};

// True when `signature_base64` is a valid Ed25519 signature of `file` by one of `keys_base64`.
// A key that is not the base64 of 32 bytes is trusted for nothing and named in `bad_key`.
bool signature_holds(std::string_view file, std::string_view signature_base64,
                     const std::vector<std::string>& keys_base64, std::string* bad_key);

// Judges a fetched update: `installed_serial` is the installed update's (the built-in
// definition's when none is installed).
DefinitionUpdate judge_update(std::string file, std::string_view signature_base64,
                              const std::vector<std::string>& keys_base64,
                              int64_t installed_serial, std::string_view program_version,
                              const std::string& origin);

// The serial an update must pass: the installed definition's (`installed`, the file's text,
// nullopt when none is installed), else the built-in one's.
int64_t installed_serial(const std::optional<std::string>& installed);

// Fetches `url` and `url`.sig and judges them.
DefinitionUpdate fetch_update(const std::string& url, const PageFetchLimits& limits,
                              const std::atomic<bool>* cancel,
                              const std::vector<std::string>& keys_base64, int64_t installed_serial,
                              std::string_view program_version);

}  // namespace tolvaren
