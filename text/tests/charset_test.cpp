// convert_charset and the GBK <-> Unicode helpers: the page conversion UTF-8 -> GBK with its
// NUL cut, "?" rule and skip, names and defaults, the other charset pairs, and exact round
// trips over the whole GBK table.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "text/charset.h"

namespace tolvaren {
namespace {

// "61 3F 62" -> the three bytes; spaces separate bytes.
std::string from_hex(std::string_view hex) {
  std::string bytes;
  for (size_t i = 0; i < hex.size();) {
    if (hex[i] == ' ') {
      ++i;
      continue;
    }
    bytes += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
    i += 2;
  }
  return bytes;
}

std::string to_hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (const char c : bytes) {
    if (!hex.empty()) hex += ' ';
    hex += kDigits[static_cast<unsigned char>(c) >> 4];
    hex += kDigits[static_cast<unsigned char>(c) & 0xF];
  }
  return hex;
}

std::string convert_hex(std::string_view data_hex, const char* source = "utf-8",
                        const char* target = "GBK", std::optional<int32_t> skip = std::nullopt) {
  return to_hex(convert_charset(Bytes(from_hex(data_hex)), source, target, skip).view());
}

TEST(ConvertCharset, PageConversionUtf8ToGbk) {
  struct Case {
    const char* why;
    const char* data;
    const char* want;
  };
  const Case cases[] = {
      {"empty input", "", ""},
      {"ASCII", "61 62 63", "61 62 63"},
      {"国家", "E5 9B BD E5 AE B6", "B9 FA BC D2"},
      {"标题", "E6 A0 87 E9 A2 98", "B1 EA CC E2"},
      {"Hangul lacks GBK", "61 ED 95 9C 62", "61 3F 62"},
      {"text ends at NUL", "61 00 62", "61"},
      {"NUL first", "00 61", ""},
      {"cut sequence before NUL", "61 E5 9B 00 62", "61 3F"},
      {"soft hyphen is not dropped", "61 C2 AD 62", "61 3F 62"},
      {"zero-width space is not dropped", "61 E2 80 8B 62", "61 3F 62"},
      {"supplementary: one ? per UTF-16 unit", "61 F0 9F 98 80 62", "61 3F 3F 62"},
      {"leading BOM dropped", "EF BB BF 61", "61"},
      {"later BOM kept as ?", "61 EF BB BF 62", "61 3F 62"},
      {"lone continuation byte", "61 80 62", "61 3F 62"},
      {"FF is never UTF-8", "61 FF 62", "61 3F 62"},
      {"overlong slash", "C0 AF", "3F 3F"},
      {"encoded surrogate", "ED A0 80", "3F 3F 3F"},
      {"truncated at the end", "61 E5 9B", "61 3F"},
      {"euro sign is the byte 80", "E2 82 AC", "80"},
      {"middle dot", "C2 B7", "A1 A4"},
      {"private use maps to the user-defined area", "EE 80 80", "AA A1"},
  };
  for (const Case& c : cases) EXPECT_EQ(convert_hex(c.data), c.want) << c.why;
}

TEST(ConvertCharset, NamesAndDefaults) {
  const std::string guojia = "E5 9B BD E5 AE B6";
  EXPECT_EQ(convert_hex(guojia, "", ""), "B9 FA BC D2");
  EXPECT_EQ(to_hex(convert_charset(Bytes(from_hex(guojia))).view()), "B9 FA BC D2");
  EXPECT_EQ(convert_hex(guojia, "UTF-8", "gbk"), "B9 FA BC D2");
  EXPECT_EQ(convert_hex(guojia, "Utf-8", "GbK"), "B9 FA BC D2");
  EXPECT_EQ(convert_hex(guojia, "utf-8", "cp936"), "B9 FA BC D2");
  EXPECT_EQ(convert_hex("61", "no-such-charset", "gbk"), "");
  EXPECT_EQ(convert_hex("61", "utf-8", "no-such-charset"), "");
}

TEST(ConvertCharset, Gb2312MeansCodePage936) {
  // 丂 (U+4E02, 81 40) exists only in GBK's extension; EUC-CN would turn it into "?".
  EXPECT_EQ(convert_hex("E4 B8 82", "utf-8", "gb2312"), "81 40");
  EXPECT_EQ(convert_hex("81 40", "GB2312", "utf-8"), "E4 B8 82");
}

TEST(ConvertCharset, Skip) {
  struct Case {
    std::optional<int32_t> skip;
    const char* want;
  };
  const Case cases[] = {{std::nullopt, "61 62 63"}, {0, "61 62 63"}, {1, "62 63"},
                        {3, ""},                    {99, ""},        {-1, "61 62 63"},
                        {INT32_MIN, "61 62 63"},    {INT32_MAX, ""}};
  for (const Case& c : cases) {
    EXPECT_EQ(convert_hex("61 62 63", "utf-8", "GBK", c.skip), c.want) << c.skip.value_or(-999);
  }
  // Skip counts bytes of the encoded output, so it may cut a character in half.
  EXPECT_EQ(convert_hex("E5 9B BD 61", "utf-8", "GBK", 1), "FA 61");
}

TEST(ConvertCharset, OtherPairsGoThroughGbk) {
  struct Case {
    const char* why;
    const char* data;
    const char* source;
    const char* target;
    const char* want;
  };
  const Case cases[] = {
      {"GBK to UTF-8", "B9 FA BC D2", "gbk", "utf-8", "E5 9B BD E5 AE B6"},
      {"GBK to GBK keeps every valid character", "81 40 80 FF AA A1", "GBK", "GBK",
       "81 40 80 FF AA A1"},
      {"GBK source: a cut character becomes ?", "61 81", "gbk", "gbk", "61 3F"},
      {"UTF-8 to UTF-8 loses what GBK lacks", "61 ED 95 9C 62", "utf-8", "utf-8", "61 3F 62"},
      {"UTF-8 to UTF-8 drops the BOM", "EF BB BF 61", "utf-8", "utf-8", "61"},
      {"UTF-16LE with BOM", "FF FE FD 56 00 00 61 00", "utf-16le", "gbk", "B9 FA"},
      {"UTF-16LE lone surrogate", "00 D8 61 00", "utf-16le", "gbk", "3F 61"},
      {"to UTF-16LE", "E5 9B BD 00 61", "utf-8", "utf-16le", "FD 56"},
      {"Latin-1 target lacks Chinese", "E5 9B BD 61", "utf-8", "iso-8859-1", "3F 61"},
  };
  for (const Case& c : cases) EXPECT_EQ(convert_hex(c.data, c.source, c.target), c.want) << c.why;
}

TEST(ConvertCharset, ChunkBoundariesOfTheStreamingPath) {
  // 国 straddles the 64 KiB chunk boundary; a NUL waits in a later chunk.
  std::string page(65535, 'a');
  page += "\xE5\x9B\xBD";
  page += std::string(70000, 'b');
  const std::string kept = page;
  page += '\0';
  page += "tail";
  EXPECT_EQ(convert_charset(Bytes(page), "utf-8", "utf-8").data(), kept);
  std::string gbk(65535, 'a');
  gbk += "\xB9\xFA";
  gbk += std::string(70000, 'b');
  EXPECT_EQ(convert_charset(Bytes(page), "utf-8", "gbk").data(), gbk);
  EXPECT_EQ(convert_charset(Bytes(gbk), "gbk", "gbk").data(), gbk);
}

// The one-pass UTF-8 -> GBK path must agree with the streaming path on any input, malformed
// sequences and unmappable characters included.
TEST(ConvertCharset, FastPathAgreesWithStreamingPath) {
  const std::string_view pieces[] = {
      "a",      "\n",           "\xE5\x9B\xBD", "\xC2\xAD", "\xE2\x80\x8B", "\xF0\x9F\x98\x80",
      "\xED\x95\x9C", "\xEF\xBB\xBF", "\x80", "\xFF",     "\xE5\x9B",     "\xC0",
      "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xC2\xB7", "\xEE\x80\x80", "\xE2\x82\xAC"};
  std::mt19937 random(20261212);
  std::uniform_int_distribution<size_t> pick(0, std::size(pieces) - 1);
  for (int round = 0; round < 200; ++round) {
    std::string page;
    const int length = 1 + round % 40;
    for (int i = 0; i < length; ++i) page += pieces[pick(random)];
    const Bytes fast = convert_charset(Bytes(page), "utf-8", "gbk");
    const Bytes utf16 = convert_charset(Bytes(page), "utf-8", "utf-16le");
    const Bytes streamed = convert_charset(utf16, "utf-16le", "gbk");
    EXPECT_EQ(to_hex(fast.view()), to_hex(streamed.view())) << "page " << to_hex(page);
  }
}

// Malformed UTF-8 is one U+FFFD per maximal ill-formed subsequence, on every platform: a lead
// byte whose next byte is out of its range stands alone, a cut sequence is one U+FFFD. This pair
// goes through GBK, so each U+FFFD, and each UTF-16 unit GBK lacks, arrives as one "?".
TEST(ConvertCharset, MalformedUtf8CountsAsTheStandardSays) {
  struct Case {
    const char* utf8;
    const char* utf16le;
  };
  const Case cases[] = {
      {"E5 9B BD", "FD 56"},
      {"F0 9F 98 80", "3F 00 3F 00"},              // valid: two units GBK lacks
      {"F4 8F BF BF", "3F 00 3F 00"},              // U+10FFFF, valid
      {"ED 9F BF", "3F 00"},                       // U+D7FF, valid
      {"E0 80 80", "3F 00 3F 00 3F 00"},           // overlong
      {"ED A0 80", "3F 00 3F 00 3F 00"},           // a surrogate
      {"F4 90 80 80", "3F 00 3F 00 3F 00 3F 00"},  // past U+10FFFF
      {"C0 AF", "3F 00 3F 00"},
      {"F5 80", "3F 00 3F 00"},
      {"E5 9B 61", "3F 00 61 00"},                 // cut inside, then ASCII
      {"61 F0 9F 98", "61 00 3F 00"},              // cut at the end
  };
  for (const Case& c : cases) {
    EXPECT_EQ(convert_hex(c.utf8, "utf-8", "utf-16le"), c.utf16le) << c.utf8;
  }
}

TEST(GbkHelpers, DecodesAsCodePage936) {
  struct Case {
    const char* gbk;
    char16_t want;
  };
  const Case cases[] = {{"\x80", u'\u20AC'},     {"\xFF", u'\uF8F5'},     {"\xA1\xAF", u'\u2019'},
                        {"\xAA\xA1", u'\uE000'}, {"\xA1\xA4", u'\u00B7'}, {"\xB9\xFA", u'\u56FD'},
                        {"\xA8\xA6", u'\u00E9'}, {"\xFE\xFE", u'\uE4C5'}};
  for (const Case& c : cases) {
    EXPECT_EQ(gbk_to_utf16(c.gbk), std::u16string(1, c.want)) << to_hex(c.gbk);
  }
  EXPECT_EQ(gbk_to_utf16("a\x81"), u"a\uFFFD");
  EXPECT_EQ(gbk_to_utf16(""), u"");
  EXPECT_EQ(gbk_to_utf8("\xB9\xFA"), "\xE5\x9B\xBD");
  EXPECT_EQ(gbk_to_utf8(""), "");
}

TEST(GbkHelpers, EncodeWritesOneQuestionMarkPerUnit) {
  EXPECT_EQ(utf16_to_gbk(u"\u56FD\u00AD\u200B\uFEFF\uD55C").bytes(), "\xB9\xFA????");
  EXPECT_EQ(utf16_to_gbk(u"a\U0001F600b").bytes(), "a??b");
  const char16_t lone_surrogate[] = {0xD800, u'a'};
  EXPECT_EQ(utf16_to_gbk(std::u16string_view(lone_surrogate, 2)).bytes(), "?a");
  EXPECT_EQ(utf16_to_gbk(std::u16string_view(u"a\0b", 3)).bytes(), "a");
  EXPECT_EQ(utf8_to_gbk(std::string_view("a\0b", 3)).bytes(), "a");
  EXPECT_EQ(utf8_to_gbk("\xE5\x9B\xBD\xC2\xAD\xFF").bytes(), "\xB9\xFA??");
  EXPECT_TRUE(utf8_to_gbk("").empty());
}

// Every two-byte code of code page 936 (lead 81..FE, trail 40..7E and 80..FE) and every single
// byte but the lead bytes decodes to one character that encodes back to the same bytes.
TEST(GbkHelpers, WholeTableRoundTrips) {
  int checked = 0;
  auto check = [&](const std::string& gbk) {
    const std::u16string utf16 = gbk_to_utf16(gbk);
    ASSERT_EQ(utf16.size(), 1u) << to_hex(gbk);
    ASSERT_NE(utf16[0], u'\uFFFD') << to_hex(gbk);
    ASSERT_EQ(utf16_to_gbk(utf16).bytes(), gbk) << to_hex(gbk);
    ASSERT_EQ(utf8_to_gbk(gbk_to_utf8(gbk)).bytes(), gbk) << to_hex(gbk);
    ++checked;
  };
  for (int byte = 0x01; byte <= 0x80; ++byte) check(std::string(1, static_cast<char>(byte)));
  check("\xFF");
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      if (trail == 0x7F) continue;
      check(std::string{static_cast<char>(lead), static_cast<char>(trail)});
    }
  }
  EXPECT_EQ(checked, 0x80 + 1 + 126 * 190);
}

}  // namespace
}  // namespace tolvaren
