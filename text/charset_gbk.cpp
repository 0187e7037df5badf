// The exact GBK <-> Unicode steps of the window and the regex matcher, all on the one GBK
// converter (through its tables where they answer), so that every layer maps the same bytes to
// the same characters.
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "text/charset.h"
#include "text/charset_table.h"
#include "text/icu_converter.h"

namespace tolvaren {

namespace {

[[noreturn]] void out_of_memory() { fatal_error("out of memory while converting GBK text"); }

}  // namespace

std::u16string gbk_to_utf16(std::string_view gbk) {
  try {
    std::u16string units(gbk.size(), u'\0');
    if (const std::optional<size_t> written = gbk_table::decode(gbk, units.data())) {
      units.resize(*written);
      return units;
    }
    units.clear();
    icu::Converter converter = icu::open_gbk();
    if (!converter || !icu::decode_append(converter.get(), gbk, true, units)) return {};
    return units;
  } catch (const std::bad_alloc&) {
    out_of_memory();
  }
}

Text utf16_to_gbk(std::u16string_view utf16) {
  try {
    utf16 = utf16.substr(0, utf16.find(u'\0'));
    std::string gbk;
    if (gbk_table::encode_append(utf16, gbk)) return Text(std::move(gbk));
    icu::Converter converter = icu::open_gbk();
    if (!converter || !icu::encode_append(converter.get(), utf16, true, gbk)) return Text();
    return Text(std::move(gbk));
  } catch (const std::bad_alloc&) {
    out_of_memory();
  }
}

std::string gbk_to_utf8(std::string_view gbk) {
  try {
    icu::Converter decoder = icu::open_gbk();
    icu::Converter encoder = icu::open_by_name("UTF-8");
    if (!decoder || !encoder) return {};
    // A two-byte character takes three bytes in UTF-8.
    return icu::transcode(encoder.get(), decoder.get(), gbk, gbk.size() + gbk.size() / 2);
  } catch (const std::bad_alloc&) {
    out_of_memory();
  }
}

Text utf8_to_gbk(std::string_view utf8) {
  try {
    utf8 = utf8.substr(0, utf8.find('\0'));
    if (gbk_table::tables() != nullptr) {
      std::string gbk(utf8.size(), '\0');
      const std::optional<size_t> written = gbk_table::utf8_to_gbk(utf8.data(), utf8.size(), gbk.data());
      if (!written) return Text(std::string());
      gbk.resize(*written);
      return Text(std::move(gbk));
    }
    icu::Converter decoder = icu::open_by_name("UTF-8");
    icu::Converter encoder = icu::open_gbk();
    if (!decoder || !encoder) return Text();
    return Text(icu::transcode(encoder.get(), decoder.get(), utf8, utf8.size()));
  } catch (const std::bad_alloc&) {
    out_of_memory();
  }
}

}  // namespace tolvaren
