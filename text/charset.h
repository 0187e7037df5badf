// Character-set conversion between the pages (UTF-8) and the program's text (GBK), and the exact
// GBK <-> Unicode steps that the window and the regex matcher need. All GBK steps use one
// converter that decodes exactly as Windows code page 936. Failures come back as empty results.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "text/text.h"

namespace tolvaren {

// Decodes `data` as source_charset (empty or absent: "UTF-8"), cuts at the first NUL, maps to
// GBK with "?" for each UTF-16 unit GBK lacks, encodes in target_charset (empty: "GBK") and drops
// the first `skip` bytes. Names are case-insensitive; an unknown name gives empty Bytes.
Bytes convert_charset(const Bytes& data, const Text& source_charset = Text(),
                      const Text& target_charset = Text(),
                      std::optional<int32_t> skip = std::nullopt);

// convert_charset(page, "UTF-8", "GBK") for a page the caller hands over: converted within its
// own buffer, so that a large page needs no second buffer of its size.
Bytes utf8_page_to_gbk(Bytes page);

// GBK <-> UTF-16 and GBK <-> UTF-8. GBK to Unicode is exact for every valid character; Unicode
// to GBK writes "?" for each UTF-16 unit without a mapping. The GBK results stop at a NUL.
std::u16string gbk_to_utf16(std::string_view gbk);
Text utf16_to_gbk(std::u16string_view utf16);
std::string gbk_to_utf8(std::string_view gbk);
Text utf8_to_gbk(std::string_view utf8);

}  // namespace tolvaren
