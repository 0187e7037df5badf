// The exact GBK <-> Unicode steps of the window and the regex matcher, all on the one GBK
// converter (through its tables where they answer), so that every layer maps the same bytes to
// the same characters.
#include <memory>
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

// UTF-8 of units of the BMP without surrogates (what the table decoding yields).
std::string utf8_of_bmp(std::u16string_view units) {
  size_t length = units.size();
  for (const char16_t u : units) length += static_cast<size_t>(u >= 0x80) + static_cast<size_t>(u >= 0x800);
  std::string utf8(length, '\0');
  char* out = utf8.data();
  for (const char16_t u : units) {
    if (u < 0x80) {
      *out++ = static_cast<char>(u);
    } else if (u < 0x800) {
      *out++ = static_cast<char>(0xC0 | u >> 6);
      *out++ = static_cast<char>(0x80 | (u & 0x3F));
    } else {
      *out++ = static_cast<char>(0xE0 | u >> 12);
      *out++ = static_cast<char>(0x80 | (u >> 6 & 0x3F));
      *out++ = static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  return utf8;
}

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
    if (gbk_table::tables() != nullptr) {
      // Through the tables, with no converter to open: a title or a link decodes on the stack.
      // A byte never yields more than one unit.
      constexpr size_t kStackUnits = 1024;
      char16_t stack_units[kStackUnits];
      std::unique_ptr<char16_t[]> heap_units;
      char16_t* units = stack_units;
      if (gbk.size() > kStackUnits) {
        heap_units.reset(new char16_t[gbk.size()]);
        units = heap_units.get();
      }
      if (const std::optional<size_t> written = gbk_table::decode(gbk, units)) {
        return utf8_of_bmp(std::u16string_view(units, *written));
      }
    }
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
