// The Content-Disposition parser and the offered file name on arbitrary header values and
// addresses: the parsed name is UTF-8, and the offered name is always safe to create in a folder.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "app/download/content_disposition.h"
#include "app/download/file_name.h"
#include "fuzz_check.h"

using namespace tolvaren;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string address = in.ConsumeRandomLengthString(64);
  const std::string value = in.ConsumeRemainingBytesAsString();

  const std::optional<std::string> parsed = file_name_from_content_disposition(value);
  if (parsed) FUZZ_CHECK(is_valid_utf8(*parsed));

  const std::string name = suggested_file_name(value, address);
  FUZZ_CHECK(!name.empty());
  FUZZ_CHECK(name.size() <= 255);
  FUZZ_CHECK(is_valid_utf8(name));
  FUZZ_CHECK(name != "." && name != "..");
  FUZZ_CHECK(name.front() != '.' && name.front() != ' ');
  for (const char c : name) {
    FUZZ_CHECK(c != '/' && c != '\\' && c != '\0');
    FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
  }
  return 0;
}
