// url_escape: ECMAScript's escape() of the text's UTF-16 code units, then the optional
// un-escaping of brackets and separators and the swap of the "%u" prefix.
#include "text/escape.h"

#include <new>
#include <string>
#include <string_view>

#include "text/charset.h"

namespace tolvaren {

namespace {

// The apostrophe travels as the full-width right quote, so it comes out as %u2019.
constexpr const char* kApostrophe = "'";
constexpr const char* kFullWidthQuote = "\xA1\xAF";

struct Unescape {
  const char* escape;
  const char* character;
};
constexpr Unescape kBrackets[] = {{"%7B", "{"}, {"%7D", "}"}, {"%5B", "["},
                                  {"%5D", "]"}, {"%28", "("}, {"%29", ")"}};
constexpr Unescape kSeparators[] = {{"%3A", ":"}, {"%2C", ","}, {"%22", "\""}};

bool passes_unescaped(char16_t unit) {
  if ((unit >= u'A' && unit <= u'Z') || (unit >= u'a' && unit <= u'z') ||
      (unit >= u'0' && unit <= u'9')) {
    return true;
  }
  return std::u16string_view(u"@*_+-./").find(unit) != std::u16string_view::npos;
}

// Backslashes and line breaks are escaped as they stand (%5C, %0D, %0A): the text is not read
// as a script literal, so there is nothing for them to start or end.
std::string escape_code_units(std::u16string_view units) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(units.size() * 6);
  for (const char16_t unit : units) {
    if (passes_unescaped(unit)) {
      out += static_cast<char>(unit);
    } else if (unit < 0x100) {
      out += '%';
      out += kHex[unit >> 4];
      out += kHex[unit & 0xF];
    } else {
      out += "%u";
      out += kHex[unit >> 12];
      out += kHex[(unit >> 8) & 0xF];
      out += kHex[(unit >> 4) & 0xF];
      out += kHex[unit & 0xF];
    }
  }
  return out;
}

Text unescape_each(Text escaped, const auto& table) {
  for (const Unescape& pair : table) escaped = replace_text(escaped, pair.escape, pair.character);
  return escaped;
}

}  // namespace

Text url_escape(const Text& text, bool keep_brackets, bool keep_separators,
                const Text& unicode_prefix) {
  try {
    const Text protected_text = replace_text(text, kApostrophe, kFullWidthQuote);
    Text escaped(escape_code_units(gbk_to_utf16(protected_text.view())));
    if (keep_brackets) escaped = unescape_each(std::move(escaped), kBrackets);
    if (keep_separators) escaped = unescape_each(std::move(escaped), kSeparators);
    if (text_compare(unicode_prefix, "%u") != 0 && !trim_spaces(unicode_prefix).empty()) {
      escaped = replace_text(escaped, "%u", unicode_prefix);
    }
    // Only a full-width quote that the prefix brought in can still be here.
    return replace_text(escaped, kFullWidthQuote, kApostrophe);
  } catch (const std::bad_alloc&) {
    fatal_error("out of memory while escaping a text");
  }
}

}  // namespace tolvaren
