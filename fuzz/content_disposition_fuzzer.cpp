// The Content-Disposition parser and the offered file name on arbitrary header values and
// addresses: the parsed name is UTF-8, and the offered name is always safe to create in a folder.
// Any UTF-8 name written into a header (percent-encoded "filename*", quoted "filename" with
// backslash escapes) must come back unchanged; sanitising a sanitised name changes nothing, and
// numbering it leaves room for its .part record.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <string_view>

#include "download/content_disposition.h"
#include "download/file_name.h"
#include "fuzz_check.h"

using namespace tolvaren;

namespace {

std::string percent_encode_all(const std::string& bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    out += '%';
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
  }
  return out;
}

// A quoted-string: '"' and '\' escaped; '%' written as "%25" since this form is percent-decoded.
std::string quoted(const std::string& bytes) {
  std::string out = "\"";
  for (const char c : bytes) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '%') {
      out += "%25";
    } else {
      out += c;
    }
  }
  return out + "\"";
}

void check_safe(const std::string& name) {
  FUZZ_CHECK(!name.empty());
  FUZZ_CHECK(name.size() + std::string_view(" (9999).part.meta").size() <= 255);
  FUZZ_CHECK(is_valid_utf8(name));
  FUZZ_CHECK(name != "." && name != "..");
  FUZZ_CHECK(name.front() != '.' && name.front() != ' ' && name.front() != '~');
  // Never the name of a download in flight or of its record.
  FUZZ_CHECK(!is_part_file_name(name));
  // Direction overrides and isolates, zero-width characters, the byte-order mark, private use.
  for (const std::string_view hidden : {"\u202E", "\u202A", "\u2066", "\u200B", "\u200F", "\uFEFF", "\uE000"}) {
    FUZZ_CHECK(name.find(hidden) == std::string::npos);
  }
  for (const char c : name) {
    FUZZ_CHECK(c != '/' && c != '\\' && c != '\0');
    FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
  }
}

void check_round_trip(const std::string& name) {
  if (name.empty()) return;
  const std::string extended = "attachment; filename=\"decoy.txt\"; filename*=UTF-8''" + percent_encode_all(name);
  FUZZ_CHECK(file_name_from_content_disposition(extended) == name);
  FUZZ_CHECK(file_name_from_content_disposition("inline; filename=" + quoted(name)) == name);

  const std::string clean = sanitize_file_name(name);
  check_safe(clean);
  FUZZ_CHECK(sanitize_file_name(clean) == clean);
  // Numbered however often, a name and its record fit in a file name.
  const std::string numbered = numbered_file_name(numbered_file_name(clean, 1), 9999);
  FUZZ_CHECK(numbered.size() + std::string_view(".part.meta").size() <= 255);
  FUZZ_CHECK(is_valid_utf8(numbered));
  if (clean != kFallbackFileName) FUZZ_CHECK(suggested_file_name(extended, "http://h/x.bin") == clean);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string address = in.ConsumeRandomLengthString(64);
  const std::string value = in.ConsumeRemainingBytesAsString();

  const std::optional<std::string> parsed = file_name_from_content_disposition(value);
  if (parsed) FUZZ_CHECK(is_valid_utf8(*parsed));

  check_safe(suggested_file_name(value, address));
  check_round_trip(name_bytes_to_utf8(value));
  return 0;
}
