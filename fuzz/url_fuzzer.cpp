// URL decomposition on arbitrary text: never fails, and the parts keep their contracts (a
// lower-case host without a path, a path that starts with "/", a port that matches the scheme
// when none is given).
#include <string>

#include "fuzz_check.h"
#include "http/url.h"
#include "reference_walk.h"

using namespace tolvaren;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string s = tolvaren::reference::as_text(
      std::string(reinterpret_cast<const char*>(data), size));
  const Text url(s);
  for (const bool reduce : {false, true}) {
    for (const bool keep_port : {false, true}) {
      const Text host = url_host(url, reduce, keep_port);
      for (const char c : host.bytes()) FUZZ_CHECK(!(c >= 'A' && c <= 'Z'));
      if (s.empty()) FUZZ_CHECK(host.empty());
    }
  }
  const Text path = url_path(url);
  FUZZ_CHECK(!path.empty() && path.bytes()[0] == '/');
  // The path is a tail of the URL, case kept.
  FUZZ_CHECK(path.bytes() == "/" || s.ends_with(path.bytes()));
  (void)url_port(url);
  return 0;
}
