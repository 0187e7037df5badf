// The table-driven GBK conversions against the converter itself: every UTF-16 unit, every UTF-8
// character of the BMP, every byte and byte pair, and long random mixes of valid, unmappable and
// malformed input that cross the points where the converter takes over and hands back.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "text/charset.h"
#include "text/charset_table.h"
#include "text/icu_converter.h"

namespace tolvaren {
namespace {

namespace conv = ::tolvaren::icu;

std::string to_hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (const char c : bytes) {
    hex += kDigits[static_cast<unsigned char>(c) >> 4];
    hex += kDigits[static_cast<unsigned char>(c) & 0xF];
    hex += ' ';
  }
  return hex;
}

std::string units_hex(std::u16string_view units) {
  std::string hex;
  char buffer[8];
  for (const char16_t u : units) {
    std::snprintf(buffer, sizeof buffer, "%04X ", static_cast<unsigned>(u));
    hex += buffer;
  }
  return hex;
}

// The converter alone, reset for each call.
UConverter* reference_gbk() {
  static const conv::Converter converter = conv::open_gbk();
  return converter.get();
}

std::string converter_encode(std::u16string_view units) {
  ucnv_resetFromUnicode(reference_gbk());
  std::string out;
  EXPECT_TRUE(conv::encode_append(reference_gbk(), units, true, out));
  return out;
}

std::u16string converter_decode(std::string_view gbk_bytes) {
  ucnv_resetToUnicode(reference_gbk());
  std::u16string out;
  EXPECT_TRUE(conv::decode_append(reference_gbk(), gbk_bytes, true, out));
  return out;
}

std::string converter_utf8_to_gbk(std::string_view utf8) {
  conv::Converter decoder = conv::open_by_name("UTF-8");
  conv::Converter encoder = conv::open_gbk();
  return conv::transcode(encoder.get(), decoder.get(), utf8, utf8.size());
}

std::string converter_gbk_to_utf8(std::string_view gbk_bytes) {
  conv::Converter decoder = conv::open_gbk();
  conv::Converter encoder = conv::open_by_name("UTF-8");
  return conv::transcode(encoder.get(), decoder.get(), gbk_bytes, gbk_bytes.size());
}

std::string table_encode(std::u16string_view units) {
  std::string out;
  EXPECT_TRUE(gbk_table::encode_append(units, out));
  return out;
}

std::u16string table_decode(std::string_view gbk_bytes) {
  std::u16string out(gbk_bytes.size(), u'\0');
  const std::optional<size_t> written = gbk_table::decode(gbk_bytes, out.data());
  EXPECT_TRUE(written.has_value());
  out.resize(written.value_or(0));
  return out;
}

std::string table_utf8_to_gbk(std::string_view utf8) {
  std::string out(utf8.size(), '\0');
  const std::optional<size_t> written = gbk_table::utf8_to_gbk(utf8.data(), utf8.size(), out.data());
  EXPECT_TRUE(written.has_value());
  out.resize(written.value_or(0));
  return out;
}

// The same conversion within the input's own buffer.
std::string table_utf8_to_gbk_in_place(std::string utf8) {
  const std::optional<size_t> written = gbk_table::utf8_to_gbk(utf8.data(), utf8.size(), utf8.data());
  EXPECT_TRUE(written.has_value());
  utf8.resize(written.value_or(0));
  return utf8;
}

std::string utf8_of(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | c >> 6);
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | c >> 12);
    s += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | c >> 18);
    s += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    s += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

TEST(GbkTables, AreRead) { ASSERT_NE(gbk_table::tables(), nullptr); }

// Every UTF-16 unit alone, surrogates included, then the whole BMP outside the surrogates as one
// text.
TEST(GbkTables, EncodeEveryUnitAsTheConverterDoes) {
  std::u16string all;
  for (uint32_t u = 0; u < 0x10000; ++u) {
    const char16_t unit = static_cast<char16_t>(u);
    const std::u16string_view one(&unit, 1);
    ASSERT_EQ(to_hex(table_encode(one)), to_hex(converter_encode(one))) << "U+" << std::hex << u;
    if (u < 0xD800 || u > 0xDFFF) all += unit;
  }
  EXPECT_EQ(table_encode(all), converter_encode(all));
}

TEST(GbkTables, Utf8OfTheWholeBmpAsTheConverterDoes) {
  std::string all;
  for (char32_t c = 0; c < 0x10000; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    all += utf8_of(c);
  }
  const std::string want = converter_utf8_to_gbk(all);
  EXPECT_EQ(table_utf8_to_gbk(all), want);
  EXPECT_EQ(table_utf8_to_gbk_in_place(all), want);
}

// Every byte alone and at the end, and every pair of bytes alone and before an ASCII letter, a
// lead byte and a byte below 0x40.
TEST(GbkTables, DecodeEveryByteAndPairAsTheConverterDoes) {
  for (int b = 0; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    ASSERT_EQ(table_decode(one), converter_decode(one)) << to_hex(one);
    ASSERT_EQ(table_decode("a" + one), converter_decode("a" + one)) << to_hex(one);
  }
  std::string all;
  for (int lead = 0; lead < 256; ++lead) {
    for (int trail = 0; trail < 256; ++trail) {
      const std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
      for (const std::string& text : {pair, pair + "A", pair + "\xB9\xFA", pair + "0"}) {
        ASSERT_EQ(units_hex(table_decode(text)), units_hex(converter_decode(text))) << to_hex(text);
      }
      all += pair;
    }
  }
  EXPECT_EQ(table_decode(all), converter_decode(all));
}

// Long texts of random pieces, so that the converter takes over and hands back many times, in
// the middle of runs of every kind.
template <typename Piece>
std::vector<std::basic_string<typename Piece::value_type>> random_texts(
    const std::vector<Piece>& pieces, int count, uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<size_t> pick(0, pieces.size() - 1);
  std::uniform_int_distribution<int> length(1, 12000);
  std::vector<std::basic_string<typename Piece::value_type>> texts;
  for (int i = 0; i < count; ++i) {
    std::basic_string<typename Piece::value_type> text;
    // Mostly one kind of piece for a while, so that long clean runs occur too.
    const int n = length(random);
    size_t current = pick(random);
    for (int k = 0; k < n; ++k) {
      if (random() % 16 == 0) current = pick(random);
      text += pieces[random() % 4 == 0 ? pick(random) : current];
    }
    texts.push_back(text);
  }
  return texts;
}

TEST(GbkTables, RandomUtf8AsTheConverterDoes) {
  const std::vector<std::string_view> pieces = {
      "a", " ", "\n", "<a href=\"", "\xE5\x9B\xBD", "\xE6\xA0\x87\xE9\xA2\x98", "\xC2\xB7",
      "\xC2\xAD", "\xE2\x80\x8B", "\xEF\xBB\xBF", "\xED\x95\x9C", "\xEE\x80\x80", "\xE2\x82\xAC",
      "\xF0\x9F\x98\x80", "\xF4\x90\x80\x80", "\x80", "\xBF", "\xFF", "\xC0\xAF", "\xE5\x9B",
      "\xE5", "\xF0\x9F\x98", "\xED\xA0\x80", "\xE0\x80\x80", "\xC1\xBF", "\r\n", "0"};
  for (const std::string& text : random_texts(pieces, 60, 20261212)) {
    const std::string want = converter_utf8_to_gbk(text);
    ASSERT_EQ(table_utf8_to_gbk(text), want) << text.size() << " bytes";
    ASSERT_EQ(table_utf8_to_gbk_in_place(text), want) << text.size() << " bytes";
  }
}

TEST(GbkTables, RandomGbkAsTheConverterDecodes) {
  const std::vector<std::string_view> pieces = {
      "a", " ", "\n", "0", "\xB9\xFA", "\xB1\xEA\xCC\xE2", "\x80", "\xFF", "\xA1\xA4",
      "\xAA\xA1", "\xFE\xFE", "\x81\x40", "\x81", "\x81\x30", "\x81\x7F", "\xFE\xFF", "\xA1\x0A",
      "\x81\x81", "@", "\x7F"};
  for (const std::string& text : random_texts(pieces, 60, 936)) {
    ASSERT_EQ(table_decode(text), converter_decode(text)) << text.size() << " bytes";
  }
}

// gbk_to_utf8 goes through the tables; the converter pair is the reference, also for the bytes
// that are no character and for texts longer than the stack buffer of a title.
TEST(GbkTables, GbkToUtf8AsTheConverterPairDoes) {
  for (int lead = 0; lead < 256; ++lead) {
    for (int trail = 0; trail < 256; ++trail) {
      const std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
      for (const std::string& text : {pair, pair + "A", std::string(1, pair[0]), "a" + pair}) {
        ASSERT_EQ(to_hex(gbk_to_utf8(text)), to_hex(converter_gbk_to_utf8(text))) << to_hex(text);
      }
    }
  }
  const std::vector<std::string_view> pieces = {
      "a", " ", "\n", "0", "\xB9\xFA", "\xB1\xEA\xCC\xE2", "\x80", "\xFF", "\xA1\xA4",
      "\xAA\xA1", "\xFE\xFE", "\x81\x40", "\x81", "\x81\x30", "\x7F", std::string_view("\0", 1)};
  for (const std::string& text : random_texts(pieces, 40, 65001)) {
    ASSERT_EQ(gbk_to_utf8(text), converter_gbk_to_utf8(text)) << text.size() << " bytes";
  }
}

TEST(GbkTables, RandomUtf16AsTheConverterEncodes) {
  const std::vector<std::u16string_view> pieces = {
      u"a", u" ", u"\n", u"\u56FD", u"\u6807\u9898", u"\u00AD", u"\u200B", u"\uFEFF", u"\uD55C",
      u"\uE000", u"\u20AC", u"\U0001F600", std::u16string_view(u"\xD800", 1),
      std::u16string_view(u"\xDC00", 1), u"\uFFFD", u"\uFFFF", u"\u00B7"};
  for (const std::u16string& text : random_texts(pieces, 60, 16)) {
    ASSERT_EQ(to_hex(table_encode(text)), to_hex(converter_encode(text))) << text.size() << " units";
  }
}

// The in-place page conversion and the const one give what the converter pair gives: NUL cut,
// leading BOM dropped, and the same bytes throughout.
TEST(GbkTables, PageConversionInPlaceEqualsConvertCharset) {
  const std::string cases[] = {
      "",
      "\xEF\xBB\xBF",
      "\xEF\xBB\xBF" "a\xE5\x9B\xBD",
      "a\xE5\x9B\xBD\xF0\x9F\x98\x80\xFF" + std::string(1, '\0') + "tail",
      std::string(5000, 'x') + "\xE5\x9B" + std::string(5000, ' ') + "\xE6\xA0\x87",
  };
  for (const std::string& page : cases) {
    const Bytes want = convert_charset(Bytes(page), Text("utf-8"), Text("GBK"));
    EXPECT_EQ(to_hex(utf8_page_to_gbk(Bytes(page)).view()), to_hex(want.view())) << to_hex(page);
  }
}

}  // namespace
}  // namespace tolvaren
