// Cookie merging against a plain reference: spaces removed, the new entries first, then each old
// entry whose name no earlier entry has, "=deleted" entries left out, "; " between entries.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

#include "fuzz_check.h"
#include "http/cookies.h"
#include "reference_walk.h"

using namespace tolvaren;
namespace ref = tolvaren::reference;

namespace {

std::string name_of(const std::string& entry) {
  const int32_t equals = ref::find(entry, "=", 1, false);
  return ref::trim(equals < 0 ? entry : entry.substr(0, static_cast<size_t>(equals - 1)));
}

// Joins as the contract says: "; " between kept entries, nothing at the ends.
std::string join_kept(const std::vector<std::string>& entries) {
  std::string out;
  bool first = true;
  for (const std::string& entry : entries) {
    if (entry.size() >= 8 && entry.compare(entry.size() - 8, 8, "=deleted") == 0) continue;
    if (!first) out += "; ";
    out += entry;
    first = false;
  }
  return out;
}

std::string ref_merge_joined(const std::string& cookies, const std::string& new_cookies) {
  std::vector<std::string> merged = ref::split(ref::remove_spaces(new_cookies), ";", INT32_MAX);
  for (const std::string& old : ref::split(ref::remove_spaces(cookies), ";", INT32_MAX)) {
    bool listed = false;
    for (const std::string& entry : merged) listed = listed || name_of(entry) == name_of(old);
    if (!listed) merged.push_back(old);
  }
  return join_kept(merged);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string old_cookies = ref::as_text(in.ConsumeRandomLengthString(64));
  const std::string new_cookies = ref::as_text(in.ConsumeRemainingBytesAsString());
  Text cookies(old_cookies);
  Text fresh(new_cookies);
  const Text result = merge_cookies(cookies, fresh);
  FUZZ_CHECK(result == cookies);
  FUZZ_CHECK(fresh.bytes() == ref::remove_spaces(new_cookies));
  FUZZ_CHECK(result.bytes() == ref_merge_joined(old_cookies, new_cookies));
  return 0;
}
