// URL decomposition. Arbitrary text: never fails, the host is lower-case by the character walk
// (a trail byte keeps its case), the path is "/" or a tail of the URL. A URL put together from
// known parts (scheme in any case or none, a host of letters, digits, dots and double-byte
// characters, an optional ":port", an optional path) must come apart into exactly those parts.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

#include "fuzz_check.h"
#include "http/url.h"
#include "reference_walk.h"

using namespace tolvaren;
namespace ref = tolvaren::reference;

namespace {

void check_any_text(const std::string& s) {
  const Text url(s);
  for (const bool reduce : {false, true}) {
    for (const bool keep_port : {false, true}) {
      const Text host = url_host(url, reduce, keep_port);
      FUZZ_CHECK(host.bytes() == ref::to_lower(host.bytes()));
      if (s.empty()) FUZZ_CHECK(host.empty());
    }
  }
  const Text path = url_path(url);
  FUZZ_CHECK(!path.empty() && path.bytes()[0] == '/');
  // The path is a tail of the URL, case kept.
  FUZZ_CHECK(path.bytes() == "/" || s.ends_with(path.bytes()));
  if (s.empty()) FUZZ_CHECK(url_port(url) == 80);
}

// A host character: ASCII from a small alphabet, or a double-byte character whose trail byte
// (0x40..0xFE) is never "/", ":" or ".", so byte-level reasoning about the parts holds.
std::string host_of(FuzzedDataProvider& in) {
  static const std::string kAscii = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-_";
  std::string host;
  const size_t n = in.ConsumeIntegralInRange<size_t>(1, 24);
  for (size_t i = 0; i < n; ++i) {
    if (in.ConsumeIntegralInRange<int>(0, 7) == 0) {
      host += static_cast<char>(in.ConsumeIntegralInRange<int>(0x81, 0xFE));
      host += static_cast<char>(in.ConsumeIntegralInRange<int>(0x40, 0xFE));
    } else {
      host += kAscii[in.ConsumeIntegralInRange<size_t>(0, kAscii.size() - 1)];
    }
  }
  return host;
}

std::string random_case(FuzzedDataProvider& in, std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z' && in.ConsumeBool()) c = static_cast<char>(c - 32);
  }
  return s;
}

std::string reduced(const std::string& host) {
  const std::vector<std::string> labels = ref::split(host, ".", INT32_MAX);
  if (labels.size() <= 1) return host;
  return labels[labels.size() - 2] + "." + labels.back();
}

void check_built_url(FuzzedDataProvider& in) {
  const int scheme_kind = in.ConsumeIntegralInRange<int>(0, 2);
  const std::string scheme = scheme_kind == 0 ? "" : random_case(in, scheme_kind == 1 ? "http://" : "https://");
  const std::string host = host_of(in);
  const bool has_port = in.ConsumeBool();
  std::string digits;
  if (has_port) {
    const int n = in.ConsumeIntegralInRange<int>(0, 5);
    for (int i = 0; i < n; ++i) digits += static_cast<char>('0' + in.ConsumeIntegralInRange<int>(0, 9));
  }
  const bool has_path = in.ConsumeBool();
  const std::string path = has_path ? "/" + ref::as_text(in.ConsumeRandomLengthString(64)) : "";
  const std::string host_port = has_port ? host + ":" + digits : host;
  const std::string url = scheme + host_port + path;
  // Without a scheme, an "http://" further on starts the host: not a URL of known parts.
  if (scheme.empty() && ref::find(ref::to_lower(url), "http://", 1, false) != -1) return;

  const std::string lower_host = ref::to_lower(host);
  const std::string lower_host_port = ref::to_lower(host_port);
  const Text text(url);
  FUZZ_CHECK(url_host(text).bytes() == lower_host);
  FUZZ_CHECK(url_host(text, false, true).bytes() == lower_host_port);
  // Reduced before the port is cut, so the port travels with the last label.
  const std::string reduced_with_port = reduced(lower_host_port);
  FUZZ_CHECK(url_host(text, true, true).bytes() == reduced_with_port);
  FUZZ_CHECK(url_host(text, true, false).bytes() ==
             reduced_with_port.substr(0, reduced_with_port.find(':')));

  const int32_t default_port = ref::to_lower(url).starts_with("https") ? 443 : 80;
  FUZZ_CHECK(url_port(text) == (has_port ? (digits.empty() ? 0 : std::stoi(digits)) : default_port));
  FUZZ_CHECK(url_path(text).bytes() == (has_path ? path : "/"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  check_any_text(ref::as_text(std::string(reinterpret_cast<const char*>(data), size)));
  FuzzedDataProvider in(data, size);
  check_built_url(in);
  return 0;
}
