// convert_charset: source charset -> text cut at its first NUL -> GBK ("?" for what GBK lacks)
// -> target charset. UTF-8 into GBK, the conversion of every fetched page, takes a one-pass
// path; every other pair streams through the GBK round trip in chunks.
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "text/charset.h"
#include "text/charset_table.h"
#include "text/huge_pages.h"
#include "text/icu_converter.h"

namespace tolvaren {

namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";
constexpr char16_t kByteOrderMark = u'\uFEFF';
constexpr size_t kChunkBytes = size_t{64} << 10;

bool is_utf8(const UConverter* converter) {
  UErrorCode status = U_ZERO_ERROR;
  const char* name = ucnv_getName(converter, &status);
  return U_SUCCESS(status) && name != nullptr && std::strcmp(name, "UTF-8") == 0;
}

// A zero byte in UTF-8 is always U+0000, even inside malformed input, so cutting the bytes
// there equals cutting the decoded text.
std::string_view before_first_zero(std::string_view bytes) {
  const void* zero = std::memchr(bytes.data(), 0, bytes.size());
  if (zero == nullptr) return bytes;
  return bytes.substr(0, static_cast<size_t>(static_cast<const char*>(zero) - bytes.data()));
}

// The page as the one-pass conversion reads it: cut at the first NUL, without a leading BOM.
std::string_view page_text(std::string_view page) {
  page = before_first_zero(page);
  if (page.substr(0, kUtf8ByteOrderMark.size()) == kUtf8ByteOrderMark) {
    page.remove_prefix(kUtf8ByteOrderMark.size());
  }
  return page;
}

// Fast path. A UTF-8 sequence never yields more GBK bytes than it has ("?" for an unmappable
// or malformed one), so the input size bounds the output. The GBK tables do the work; the
// converter pair does it alone when the tables are missing.
std::string utf8_page_to_gbk(UConverter* utf8, UConverter* gbk, std::string_view page) {
  page = page_text(page);
  if (gbk_table::tables() != nullptr) {
    std::string out = buffer_on_huge_pages(page.size());
    const std::optional<size_t> written = gbk_table::utf8_to_gbk(page.data(), page.size(), out.data());
    if (!written) return std::string();
    out.resize(*written);
    return out;
  }
  return icu::transcode(gbk, utf8, page, page.size());
}

// Any other pair: decode a chunk, cut at NUL, map to GBK, and unless GBK is the target, decode
// that and encode it in the target. The converters keep the state of characters cut between
// chunks.
std::string convert_through_gbk(UConverter* source, UConverter* target, std::string_view data) {
  const bool target_is_gbk = icu::is_gbk(target);
  icu::Converter gbk = target_is_gbk ? nullptr : icu::open_gbk();
  if (!target_is_gbk && !gbk) return std::string();

  std::string out;
  std::u16string units;
  std::string gbk_bytes;
  std::u16string gbk_units;
  bool at_text_start = true;
  for (size_t offset = 0;;) {
    const std::string_view chunk = data.substr(offset, kChunkBytes);
    offset += chunk.size();
    bool last = offset >= data.size();
    units.clear();
    if (!icu::decode_append(source, chunk, last, units)) return std::string();
    if (at_text_start && !units.empty()) {
      if (units.front() == kByteOrderMark) units.erase(0, 1);
      at_text_start = false;
    }
    if (const size_t nul = units.find(u'\0'); nul != std::u16string::npos) {
      units.resize(nul);
      last = true;
    }
    if (target_is_gbk) {
      if (!icu::encode_append(target, units, last, out)) return std::string();
    } else {
      gbk_bytes.clear();
      gbk_units.clear();
      if (!icu::encode_append(gbk.get(), units, last, gbk_bytes) ||
          !icu::decode_append(gbk.get(), gbk_bytes, last, gbk_units) ||
          !icu::encode_append(target, gbk_units, last, out)) {
        return std::string();
      }
    }
    if (last) return out;
  }
}

}  // namespace

Bytes convert_charset(const Bytes& data, const Text& source_charset, const Text& target_charset,
                      std::optional<int32_t> skip) {
  try {
    icu::Converter source =
        icu::open_by_name(source_charset.empty() ? "UTF-8" : source_charset.bytes().c_str());
    icu::Converter target =
        icu::open_by_name(target_charset.empty() ? "GBK" : target_charset.bytes().c_str());
    if (!source || !target) return Bytes();

    std::string out = is_utf8(source.get()) && icu::is_gbk(target.get())
                          ? utf8_page_to_gbk(source.get(), target.get(), data.view())
                          : convert_through_gbk(source.get(), target.get(), data.view());
    // A negative skip drops nothing; one past the end leaves nothing.
    if (skip.has_value() && *skip > 0) out.erase(0, static_cast<size_t>(*skip));
    return Bytes(std::move(out));
  } catch (const std::bad_alloc&) {
    fatal_error("out of memory while converting a character set");
  }
}

Bytes utf8_page_to_gbk(Bytes page) {
  try {
    std::string& data = page.data();
    if (gbk_table::tables() == nullptr) return convert_charset(page, Text("utf-8"), Text("GBK"));
    const std::string_view text = page_text(data);
    // The conversion writes from the front of the buffer and never past what it has read.
    const std::optional<size_t> written = gbk_table::utf8_to_gbk(text.data(), text.size(), data.data());
    if (!written) return Bytes();
    data.resize(*written);
    return page;
  } catch (const std::bad_alloc&) {
    fatal_error("out of memory while converting a character set");
  }
}

}  // namespace tolvaren
