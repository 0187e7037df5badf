// url_escape: the escape() rule over the GBK text's UTF-16 units, the apostrophe's detour
// through the full-width quote, and the optional un-escaping and prefix swap.
#include <gtest/gtest.h>

#include "text/escape.h"

namespace tolvaren {
namespace {

struct Options {
  bool keep_brackets = false;
  bool keep_separators = false;
  Text unicode_prefix;
};

TEST(UrlEscape, EscapeRuleAndOptions) {
  struct Case {
    const char* input;  // GBK bytes
    Options options;
    const char* want;
  };
  const Options brackets{.keep_brackets = true, .keep_separators = false, .unicode_prefix = {}};
  const Options separators{.keep_brackets = false, .keep_separators = true, .unicode_prefix = {}};
  const Case cases[] = {
      {"", {}, ""},
      {"abc", {}, "abc"},
      {"GB T-5", {}, "GB%20T-5"},
      {"\xB9\xFA\xBC\xD2", {}, "%u56FD%u5BB6"},  // 国家
      {"\xB9\xFA\xBC\xD2", {.unicode_prefix = "\\u"}, "\\u56FD\\u5BB6"},
      {"\xB9\xFA\xBC\xD2", {.unicode_prefix = "%u"}, "%u56FD%u5BB6"},
      {"\xB9\xFA\xBC\xD2", {.unicode_prefix = "  "}, "%u56FD%u5BB6"},
      {"\xB9\xFA\xBC\xD2", {.unicode_prefix = "\xA1\xA1"}, "%u56FD%u5BB6"},  // full-width blank
      {"it's", {}, "it%u2019s"},
      {"it's", {.unicode_prefix = "\\u"}, "it\\u2019s"},
      {"50%", {}, "50%25"},
      {"{x}", {}, "%7Bx%7D"},
      {"{x}", brackets, "{x}"},
      {"(1)[2]", brackets, "(1)[2]"},
      {"a:b,\"c\"", {}, "a%3Ab%2C%22c%22"},
      {"a:b,\"c\"", separators, "a:b,\"c\""},
      {"a:b,\"c\"", brackets, "a%3Ab%2C%22c%22"},
      {"a\xA1\xA4" "b", {}, "a%B7b"},  // middle dot U+00B7
      {"\xA8\xA6", {}, "%E9"},          // é
      {"@*_+-./AZaz09", {}, "@*_+-./AZaz09"},
      {"~!#$&=?;", {}, "%7E%21%23%24%26%3D%3F%3B"},
      {"a\\b\r\n\tc", {}, "a%5Cb%0D%0A%09c"},  // escaped as they stand
      {"\x80\xFF", {}, "%u20AC%uF8F5"},
      {"\xAA\xA1", {}, "%uE000"},  // user-defined area
      {"a\x81", {}, "a%uFFFD"},    // a cut character
      {"\x81'", {}, "%uFFFD%27"},  // a stray lead byte takes the apostrophe as its trail byte
  };
  for (const Case& c : cases) {
    EXPECT_EQ(url_escape(c.input, c.options.keep_brackets, c.options.keep_separators,
                         c.options.unicode_prefix),
              Text(c.want))
        << c.input;
  }
}

TEST(UrlEscape, ReplacementsDoNotRescanWhatTheyInsert) {
  // The prefix itself holds "%u"; each "%u" is replaced once, left to right.
  EXPECT_EQ(url_escape("\xB9\xFA", false, false, "%u%u"), Text("%u%u56FD"));
  // A full-width quote brought in by the prefix is the only one the last step can meet.
  EXPECT_EQ(url_escape("\xB9\xFA", false, false, "\xA1\xAF"), Text("'56FD"));
  EXPECT_EQ(url_escape("'", false, false, "\xA1\xAF"), Text("'2019"));
}

TEST(UrlEscape, AbsentEqualsEmpty) {
  EXPECT_TRUE(url_escape(Text()).empty());
  EXPECT_EQ(url_escape("\xB9\xFA", false, false, Text()), Text("%u56FD"));
}

}  // namespace
}  // namespace tolvaren
