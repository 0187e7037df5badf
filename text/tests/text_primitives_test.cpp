// The primitives' contracts at their edges: cutting, searching, transforming, splitting,
// comparing, converting, Bytes, and the fatal TextArray index.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "text/ascii_case.h"
#include "text/text.h"

namespace tolvaren {
namespace {

// GBK bytes used below.
const std::string kAh = "\xB0\xA1";            // 啊
const std::string kFullSpace = "\xA1\xA1";     // full-width space U+3000
const std::string kUpTrail = "\x81\x41";       // 丄: trail byte 'A'
const std::string kLowTrail = "\x81\x61";      // 乤: trail byte 'a'
const std::string kTitle = "\xB1\xEA\xCC\xE2\xA3\xBA";  // 标题：

std::vector<std::string> elements(const TextArray& array) {
  std::vector<std::string> out;
  for (int32_t i = 1; i <= array_count(array); ++i) out.push_back(array[i].bytes());
  return out;
}

TEST(TextCut, LengthsAndByteCuts) {
  EXPECT_EQ(text_len(Text(kTitle)), 6);
  EXPECT_EQ(text_len(Text()), 0);
  EXPECT_EQ(text_left("abc", 0), Text(""));
  EXPECT_EQ(text_left("abc", -2), Text(""));
  EXPECT_EQ(text_left("abc", 5), Text("abc"));
  EXPECT_EQ(text_right("abc", 2), Text("bc"));
  EXPECT_EQ(text_right("abc", 9), Text("abc"));
  EXPECT_EQ(text_right("abc", -1), Text(""));
  // Byte-based: a cut may halve a double-byte character.
  EXPECT_EQ(text_left(Text(kAh + "x"), 1), Text("\xB0"));
}

TEST(TextCut, MidNeverMovesStartUp) {
  struct Case { position start; int32_t n; const char* want; };
  const Case cases[] = {
      {5, 10, "ef"}, {0, 2, ""}, {-3, 9, ""}, {7, 1, ""}, {2, 0, ""}, {2, -1, ""},
      {1, 6, "abcdef"}, {6, 1, "f"}, {3, INT32_MAX, "cdef"}, {INT32_MAX, INT32_MAX, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text_mid("abcdef", c.start, c.n), Text(c.want)) << c.start << "," << c.n;
  }
}

TEST(FindText, StartRules) {
  struct Case { const char* sub; position start; position want; };
  const Case cases[] = {
      {"c", 1, 3}, {"c", 4, 6}, {"c", 10, -1}, {"c", -5, 3}, {"c", 0, 3},
      {"", 1, 1}, {"", 3, 1}, {"", 6, 1}, {"", 7, -1}, {"abc", 2, 4}, {"abcd", 1, -1},
      {"c", INT32_MAX, -1}, {"c", INT32_MIN, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(find_text("abcabc", c.sub, c.start), c.want) << c.sub << " from " << c.start;
  }
  EXPECT_EQ(find_text("", ""), -1);
  EXPECT_EQ(find_text(Text(), Text()), -1);
}

TEST(FindText, CaseFoldingIsAsciiOnlyAndOptIn) {
  EXPECT_EQ(find_text("content-type: x", "Content-Type:", 1, true), 1);
  EXPECT_EQ(find_text("content-type: x", "Content-Type:", 1, false), -1);
  // Trail bytes fold too: 丄 (81 41) and 乤 (81 61) match when folding.
  EXPECT_EQ(find_text(Text(kUpTrail), Text(kLowTrail), 1, true), 1);
  EXPECT_EQ(find_text(Text(kUpTrail), Text(kLowTrail), 1, false), -1);
  // Full-width Ａ (A3 C1) and ａ (A3 E1) are not letters to the fold.
  EXPECT_EQ(find_text("\xA3\xC1", "\xA3\xE1", 1, true), -1);
  // '@' and '`', '[' and '{' differ by 0x20 but are not letters.
  EXPECT_EQ(find_text("@[", "`{", 1, true), -1);
}

TEST(FindText, NeverMatchesOnTrailByte) {
  EXPECT_EQ(find_text(Text(kAh + kFullSpace), Text(kFullSpace)), 3);
  EXPECT_EQ(find_text(Text(kAh + "\xA1\xB0"), Text(kFullSpace)), -1);
  // An ASCII trail byte is not the ASCII character it looks like.
  EXPECT_EQ(find_text(Text("\x81" "A=1"), "A"), -1);
  EXPECT_EQ(find_text(Text("\x81" "AA"), "A"), 3);
  // The walk starts where the caller says: from the trail byte it is a character start.
  EXPECT_EQ(find_text(Text("\x81" "A"), "A", 2), 2);
  // A lead byte standing last ends the walk, but a one-byte sub can still match it.
  EXPECT_EQ(find_text(Text("ab\xB0"), "\xB0"), 3);
}

TEST(FindText, LongTextsTakeTheSameWalk) {
  // Past the short-text threshold the byte-level candidate search must reach the same answers.
  const std::string filler(200, 'x');
  std::string decoys = filler;
  for (int i = 0; i < 20; ++i) decoys += "\x81" "href" + kAh;  // "href" behind a lead byte
  decoys += "zhref";
  EXPECT_EQ(find_text(Text(decoys), "href"), static_cast<position>(decoys.size()) - 3);
  EXPECT_EQ(find_text(Text(decoys), "HREF", 1, true), static_cast<position>(decoys.size()) - 3);
  EXPECT_EQ(find_text(Text(decoys), "\x81" "href"), 201);
  // A long run of high bytes of odd length swallows the ASCII byte after it.
  const std::string run = filler + std::string(301, '\xB0') + "q" + std::string(64, 'y') + "q";
  EXPECT_EQ(find_text(Text(run), "q"), static_cast<position>(run.size()));
  EXPECT_EQ(find_text(Text(run), "Q", 1, true), static_cast<position>(run.size()));
}

TEST(FindTextReverse, LastOccurrenceOverlapping) {
  EXPECT_EQ(find_text_reverse("a:b:c", ":"), 4);
  EXPECT_EQ(find_text_reverse("a:b:c", ";"), -1);
  EXPECT_EQ(find_text_reverse("aaa", "aa"), 2);
  EXPECT_EQ(find_text_reverse("aXa", "x", true), 2);
  EXPECT_EQ(find_text_reverse("abc", ""), 1);
  EXPECT_EQ(find_text_reverse("", ""), -1);
  EXPECT_EQ(find_text_reverse(Text("a" + kAh + "\x81" "a"), "a"), 1);
}

TEST(ReplaceText, Rules) {
  struct Case { const char* text; const char* sub; Text repl; position start; int32_t count;
                bool case_sensitive; const char* want; };
  const Case cases[] = {
      {"aaa", "aa", "b", 1, -1, true, "ba"},
      {"a-b-c", "-", "+", 1, 1, true, "a+b-c"},
      {"a-b-c", "-", "+", 3, -1, true, "a-b+c"},
      {"a-b-c", "-", "+", 9, -1, true, "a-b-c"},
      {"a-b-c", "", "+", 1, -1, true, "a-b-c"},
      {"a-b-c", "-", "+", 1, 0, true, "a-b-c"},
      {"a-b-c", "-", "+", -4, -7, true, "a+b+c"},
      {"a-b-c", "-", Text(), 1, -1, true, "abc"},
      {"", "-", "+", 1, -1, true, ""},
      {"aAa", "a", "x", 1, -1, true, "xAx"},
      {"aAa", "a", "x", 1, -1, false, "xxx"},
      {"abab", "ab", "abab", 1, -1, true, "abababab"},  // the replacement is never rescanned
      {"\xB0" "a" "a", "a", "x", 1, -1, true, "\xB0" "a" "x"},  // trail byte 'a' untouched
      {"x\xB0", "x", "y", 1, -1, true, "y\xB0"},  // a cut lead byte is kept
  };
  for (const Case& c : cases) {
    EXPECT_EQ(replace_text(c.text, c.sub, c.repl, c.start, c.count, c.case_sensitive), Text(c.want))
        << c.text << " / " << c.sub << " from " << c.start;
  }
}

TEST(SplitText, Rules) {
  using V = std::vector<std::string>;
  EXPECT_EQ(elements(split_text("a;;b;", ";")), (V{"a", "", "b"}));
  EXPECT_EQ(elements(split_text(";a", ";")), (V{"", "a"}));
  EXPECT_EQ(elements(split_text(";", ";")), (V{""}));
  EXPECT_EQ(elements(split_text("", ";")), V{});
  EXPECT_EQ(elements(split_text("abc", ";")), (V{"abc"}));
  EXPECT_EQ(elements(split_text("a;b", "")), (V{"a;b"}));
  EXPECT_EQ(elements(split_text("a;b;c", ";", 2)), (V{"a", "b"}));
  EXPECT_EQ(elements(split_text("a;b;c", ";", 0)), V{});
  EXPECT_EQ(elements(split_text("a;b;c", ";", -3)), V{});
  EXPECT_EQ(elements(split_text("a;b;c", ";", 3)), (V{"a", "b", "c"}));
  EXPECT_EQ(elements(split_text("a,b")), (V{"a", "b"}));  // default delimiter ","
  EXPECT_EQ(elements(split_text("a::b", "::")), (V{"a", "b"}));
  EXPECT_EQ(elements(split_text("aXbxc", "x")), (V{"aXb", "c"}));  // exact comparison
  // A delimiter that only appears as a trail byte does not split.
  EXPECT_EQ(elements(split_text("a\x81;b;c", ";")), (V{"a\x81;b", "c"}));
}

TEST(TrimSpaces, BothEndsOnlyAsciiAndFullWidthSpace) {
  struct Case { std::string text; std::string want; };
  const Case cases[] = {
      {kFullSpace + " abc " + kFullSpace, "abc"},
      {"\tabc\r\n", "\tabc\r\n"},
      {" " + kFullSpace + "  ", ""},
      {"a b", "a b"},
      {kAh + kFullSpace, kAh},                          // the space after 啊 is a character
      {"\xB0\xA1\xA1", kAh},                            // 啊 and a cut lead byte: dropped...
      {"x\xA1", "x"},                                   // ...as here
      {"a \xB0", "a"},                                   // the cut lead cannot shield the space
      {"\xA1 a", "\xA1 a"},                              // A1 20 is one character, not a space
  };
  for (const Case& c : cases) {
    EXPECT_EQ(trim_spaces(Text(c.text)), Text(c.want)) << c.text;
  }
}

TEST(RemoveSpaces, EverywhereByCharacters) {
  EXPECT_EQ(remove_spaces(Text("a b" + kFullSpace + "c")), Text("abc"));
  EXPECT_EQ(remove_spaces(Text("\xB0 x")), Text("\xB0 x"));  // B0 20 is one character
  EXPECT_EQ(remove_spaces(Text(" a\t\xB0")), Text("a\t"));   // cut lead byte dropped
  EXPECT_EQ(remove_spaces(Text(kAh + "\xA1\xA1\xA1")), Text(kAh));
}

TEST(ToLower, AsciiOnlyAndNotTrailBytes) {
  EXPECT_EQ(to_lower(Text("ABC" + kUpTrail)), Text("abc" + kUpTrail));
  EXPECT_EQ(to_lower(Text("\xA3\xC1")), Text("\xA3\xC1"));
  EXPECT_EQ(to_lower("@[Z]`"), Text("@[z]`"));
}

// Only A-Z fold: 0xC1 and 0xE1 (GBK lead bytes, Latin-1 letters) stay apart.
TEST(AsciiCase, FoldsOnlyAsciiLettersAndChecksLengths) {
  EXPECT_TRUE(equals_ignoring_case("Content-Disposition", "content-disposition"));
  EXPECT_FALSE(equals_ignoring_case("\xC1", "\xE1"));
  EXPECT_FALSE(equals_ignoring_case("@[", "`{"));  // the neighbours of A-Z and a-z
  EXPECT_FALSE(equals_ignoring_case("abc", "ab"));
  EXPECT_TRUE(starts_with_ignoring_case("HTTPS://x", "https://"));
  EXPECT_FALSE(starts_with_ignoring_case("http", "http://"));
  EXPECT_TRUE(ends_with_ignoring_case("GB 50016.PDF", ".pdf"));
  EXPECT_FALSE(ends_with_ignoring_case("pdf", ".pdf"));
  EXPECT_TRUE(starts_with_ignoring_case("x", ""));
  EXPECT_TRUE(ends_with_ignoring_case("", ""));
}

TEST(ToInteger, NormalisesThenParsesWithWrapAround) {
  struct Case { std::string text; int32_t want; };
  const Case cases[] = {
      {"\xA3\xB8\xA3\xB0", 80},                     // ８０
      {" -12ab", -12}, {"+7", 7}, {"abc", 0}, {"", 0}, {":80", 0},
      {"2147483648", INT32_MIN}, {"4294967297", 1}, {"-2147483648", INT32_MIN},
      {"\t\n\v\f\r 42", 42}, {"- 5", 0}, {"--5", 0},
      {kFullSpace + "\xA3\xAD\xA3\xB3", -3},        // full-width space, full-width '-' and '3'
      {"\xA1\xAB" "1", 0},                           // ～ becomes '~', not a sign
      {"\x81\x33" "5", 0},                           // a trail byte '3' is no digit
      {"12\xB0", 12},
  };
  for (const Case& c : cases) EXPECT_EQ(to_integer(Text(c.text)), c.want) << c.text;
}

TEST(Conversions, BytesTextAndCodes) {
  EXPECT_EQ(to_text(Bytes("ab\0c", 4)), Text("ab"));
  EXPECT_EQ(to_text(Bytes()), Text(""));
  EXPECT_EQ(to_bytes("ab").data(), std::string("ab"));
  EXPECT_EQ(to_bytes(Text()).length(), 0);
  EXPECT_EQ(to_text(Text("x")), Text("x"));
  EXPECT_TRUE(char_from_code(0).is_absent());
  EXPECT_EQ(char_from_code(0).os_chars(), nullptr);
  EXPECT_EQ(char_from_code(0x41), Text("A"));
  EXPECT_EQ(char_from_code(0xB0).bytes(), "\xB0");
  EXPECT_STREQ(Text("").os_chars(), "");
  EXPECT_EQ(blank_text(3), Text("   "));
  EXPECT_EQ(blank_text(0), Text(""));
  EXPECT_EQ(blank_text(-1), Text(""));
}

TEST(BytesPrimitives, Edges) {
  const Bytes five("\x01\x00\x02\x00\x03", 5);
  EXPECT_EQ(bytes_length(five), 5);
  EXPECT_EQ(bytes_left(five, 100), five);
  EXPECT_EQ(bytes_left(five, 2), Bytes("\x01\x00", 2));
  EXPECT_EQ(bytes_length(bytes_left(five, -1)), 0);
  EXPECT_EQ(blank_bytes(4), Bytes(std::string(4, '\0')));
  EXPECT_EQ(bytes_length(blank_bytes(-4)), 0);
  EXPECT_EQ(bytes_length(concat_bytes({Bytes().view(), Bytes("").view()})), 0);
  EXPECT_EQ(concat_bytes({five.view(), Bytes("z").view()}).data(), std::string("\x01\x00\x02\x00\x03z", 6));
  EXPECT_TRUE(bytes_equal(Bytes(), Bytes("")));
  EXPECT_FALSE(bytes_equal(Bytes("a"), Bytes("a", 2)));
}

TEST(Compare, UnsignedBytesPrefixFirst) {
  EXPECT_EQ(text_compare(Text(), Text("")), 0);
  EXPECT_EQ(text_compare("ab", "abc"), -1);
  EXPECT_EQ(text_compare("abc", "ab"), 1);
  EXPECT_EQ(text_compare("b", "a"), 1);
  EXPECT_EQ(text_compare("a", "b"), -1);
  EXPECT_EQ(text_compare("\xB0", "z"), 1);
  EXPECT_EQ(text_compare("same", "same"), 0);
}

TEST(Concat, JoinsAndAbsentCountsAsEmpty) {
  EXPECT_EQ(concat_text({Text("a"), Text(), Text("bc")}), Text("abc"));
  EXPECT_EQ(concat_text({Text(), Text()}), Text(""));
  EXPECT_EQ(bitwise_or({1, 4, 16}), 21);
}

TEST(TextArrayAccess, AppendAndCount) {
  TextArray array;
  EXPECT_EQ(array_count(array), 0);
  array_append(array, "x");
  array_append(array, Text());
  EXPECT_EQ(array_count(array), 2);
  EXPECT_EQ(array[1], Text("x"));
  EXPECT_EQ(array[2], Text(""));
}

TEST(TextArrayDeathTest, IndexOutsideOneToCountEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TextArray array;
  array_append(array, "a");
  array_append(array, "b");
  EXPECT_EXIT(static_cast<void>(array[0]), testing::ExitedWithCode(255), "below 1");
  EXPECT_EXIT(static_cast<void>(array[3]), testing::ExitedWithCode(255), "beyond");
  EXPECT_EXIT(static_cast<void>(TextArray()[1]), testing::ExitedWithCode(255), "");
}

// Exhausted memory goes through fatal_error too. (The sanitizers' allocator never reaches the
// handler, so the handler is called directly.)
TEST(FatalErrorDeathTest, ExhaustedMemoryIsReportedAndEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::new_handler handler = std::get_new_handler();
  ASSERT_NE(handler, nullptr);
  EXPECT_EXIT(handler(), testing::ExitedWithCode(255), "out of memory");
  {
    // An allocation with a fallback gets the exception instead, nested guards included.
    const AllocationMayFail outer;
    { const AllocationMayFail inner; }
    EXPECT_THROW(handler(), std::bad_alloc);
  }
  EXPECT_EXIT(handler(), testing::ExitedWithCode(255), "out of memory");
}

// Every primitive gives the same answer for an absent Text as for the empty one.
TEST(AbsentText, BehavesAsEmptyEverywhere) {
  using Probe = std::function<std::string(const Text&)>;
  auto str = [](auto v) { return std::to_string(v); };
  const std::vector<std::pair<const char*, Probe>> probes = {
      {"text_len", [&](const Text& t) { return str(text_len(t)); }},
      {"text_left", [](const Text& t) { return text_left(t, 2).bytes(); }},
      {"text_right", [](const Text& t) { return text_right(t, 2).bytes(); }},
      {"text_mid", [](const Text& t) { return text_mid(t, 1, 2).bytes(); }},
      {"find_text text", [&](const Text& t) { return str(find_text(t, "a")); }},
      {"find_text sub", [&](const Text& t) { return str(find_text("abc", t, 2)); }},
      {"find_text both", [&](const Text& t) { return str(find_text(t, t)); }},
      {"find_text_reverse text", [&](const Text& t) { return str(find_text_reverse(t, "a")); }},
      {"find_text_reverse sub", [&](const Text& t) { return str(find_text_reverse("abc", t)); }},
      {"to_lower", [](const Text& t) { return to_lower(t).bytes(); }},
      {"trim_spaces", [](const Text& t) { return trim_spaces(t).bytes(); }},
      {"remove_spaces", [](const Text& t) { return remove_spaces(t).bytes(); }},
      {"replace_text text", [](const Text& t) { return replace_text(t, "a", "b").bytes(); }},
      {"replace_text sub", [](const Text& t) { return replace_text("abc", t, "b").bytes(); }},
      {"replace_text repl", [](const Text& t) { return replace_text("abc", "b", t).bytes(); }},
      {"split_text text", [&](const Text& t) { return str(array_count(split_text(t, ";"))); }},
      {"split_text delim",
       [&](const Text& t) { return elements(split_text("a;b", t)).front(); }},
      {"concat_text", [](const Text& t) { return concat_text({"a", t, "b"}).bytes(); }},
      {"text_compare", [&](const Text& t) { return str(text_compare(t, "")) + str(text_compare("", t)); }},
      {"to_integer", [&](const Text& t) { return str(to_integer(t)); }},
      {"to_bytes", [](const Text& t) { return to_bytes(t).data(); }},
      {"to_text", [](const Text& t) { return to_text(t).bytes(); }},
      {"array_append", [&](const Text& t) {
         TextArray array;
         array_append(array, t);
         return str(array_count(array)) + array[1].bytes();
       }},
  };
  for (const auto& [name, probe] : probes) {
    EXPECT_EQ(probe(Text()), probe(Text(""))) << name;
  }
  EXPECT_EQ(Text(), Text(""));
  EXPECT_EQ(Text().os_chars(), nullptr);
  EXPECT_EQ(Text(static_cast<const char*>(nullptr)), Text(""));
}

TEST(TextValue, NeverHoldsAZeroByte) {
  EXPECT_EQ(Text(std::string("ab\0cd", 5)).bytes(), "ab");
  EXPECT_EQ(Text(std::string_view("ab\0cd", 5)).bytes(), "ab");
  EXPECT_EQ(concat_text({std::string_view("a\0b", 3), "c"}).bytes(), "a");
}

}  // namespace
}  // namespace tolvaren
