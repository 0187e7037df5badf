// Cutting by markers: text_between, header_value, text_before.
#include <gtest/gtest.h>

#include <string>

#include "text/extract.h"

namespace tolvaren {
namespace {

const std::string kQuotePlaceholder = "\x23\xD2\xFD\xBA\xC5";  // "#引号" in GBK

TEST(TextBetween, MarkersAndPositions) {
  struct Case { std::string text, left, right; position start; std::string want; };
  const Case cases[] = {
      {"x[a]y[b]", "[", "]", 1, "a"},
      {"x]y[a", "[", "]", 1, ""},      // the only right marker stands before the left one
      {"[]", "[", "]", 1, ""},
      {"abc", "[", "]", 1, ""},
      {"[abc", "[", "]", 1, ""},
      {"ab", "ab", "b", 1, ""},       // the markers never share bytes
      {"x[a]y[b]", "[", "]", 3, "b"},
      {"x[a]y[b]", "[", "]", 7, ""},  // start beyond the last left marker
      {"x[a]y[b]", "[", "]", 0, "a"},
      {"x[a]y[b]", "[", "]", -3, "a"},
      {"x[a]y", "[", "", 1, ""},      // an empty right marker never gives anything
      {"x[a]y", "", "]", 1, "x[a"},   // an empty left marker matches at position 1
      {"x[a]y", "", "]", 3, "x[a"},
      {"open('/d/x.aspx')", "open('", "')", 1, "/d/x.aspx"},
      // A right marker inside a double-byte character is not a marker.
      {"[a\x81]b]", "[", "]", 1, "a\x81]b"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text_between(Text(c.text), Text(c.left), Text(c.right), c.start), Text(c.want))
        << c.text << " between " << c.left << " and " << c.right << " from " << c.start;
  }
}

TEST(TextBetween, FoldsCaseUnlessAskedToBeExact) {
  const Text page("HREF=\"/d/1\" TARGET");
  EXPECT_EQ(text_between(page, "href=\"", "\" target"), Text("/d/1"));
  EXPECT_EQ(text_between(page, "href=\"", "\" target", 1, true), Text(""));
  EXPECT_EQ(text_between("href=\"/d/1\" target", "href=\"", "\" target", 1, true), Text("/d/1"));
}

TEST(TextBetween, QuotePlaceholderStandsForADoubleQuote) {
  const Text page("<a HREF=\"/d/1\" target=_blank>");
  EXPECT_EQ(text_between(page, Text("href=" + kQuotePlaceholder), Text(kQuotePlaceholder + " target")),
            Text("/d/1"));
  EXPECT_EQ(text_between(page, Text("href=" + kQuotePlaceholder), "\" target"),
            text_between(page, "href=\"", "\" target"));
  // The placeholder itself in the text is not found: the marker searches for a quote.
  EXPECT_EQ(text_between(Text("a" + kQuotePlaceholder + "b\"xc"), Text(kQuotePlaceholder), "c"), Text("x"));
}

TEST(TextBetween, AbsentArgumentsAreEmpty) {
  EXPECT_EQ(text_between(Text(), "[", "]"), text_between("", "[", "]"));
  EXPECT_EQ(text_between("x]", Text(), "]"), text_between("x]", "", "]"));
  EXPECT_EQ(text_between("x]", Text(), "]"), Text("x"));
  EXPECT_EQ(text_between("[x", "[", Text()), Text(""));
}

TEST(HeaderValue, AfterTheFirstColonTrimmed) {
  struct Case { std::string line, want; };
  const Case cases[] = {
      {"Location: /a/b", "/a/b"},
      {"Host:  a:8080 ", "a:8080"},
      {"no colon here", ""},
      {"X:", ""},
      {"", ""},
      {"X: \xA1\xA1v\xA1\xA1 ", "v"},           // full-width spaces trimmed too
      {"X:\tv\r\n", "\tv\r\n"},                  // tabs, CR and LF are kept
      {"\x81:a: b", "b"},                        // a colon as trail byte does not split
  };
  for (const Case& c : cases) EXPECT_EQ(header_value(Text(c.line)), Text(c.want)) << c.line;
  EXPECT_EQ(header_value(Text()), Text(""));
}

TEST(TextBefore, FromPositionOneToTheMarker) {
  struct Case { std::string text, marker; position start; bool case_insensitive; std::string want; };
  const Case cases[] = {
      {"abc\"def", "\"", 1, false, "abc"},
      {"\"abc", "\"", 1, false, ""},
      {"abc", "\"", 1, false, ""},
      {"a-b-c", "-", 3, false, "a-b"},       // the result always begins at position 1
      {"a-b-c", "-", 0, false, "a"},
      {"a-b-c", "-", -2, false, "a"},
      {"a-b-c", "-", 9, false, ""},
      {"aXbx", "x", 1, false, "aXb"},         // exact by default
      {"aXbx", "x", 1, true, "a"},
      {"abc", "", 1, false, ""},              // an empty marker stands at position 1
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text_before(Text(c.text), Text(c.marker), c.start, c.case_insensitive), Text(c.want))
        << c.text << " before " << c.marker << " from " << c.start;
  }
}

}  // namespace
}  // namespace tolvaren
