// The converters on Windows: code page 936 read out of MultiByteToWideChar and
// WideCharToMultiByte (WC_NO_BEST_FIT_CHARS, so that no character becomes a look-alike) once,
// into tables; UTF-8 by hand. Where the input is not valid, the rules are the program's own and
// match what ICU's converters do on Linux:
// - GBK to Unicode: a lead byte before a byte that cannot follow it, or at the end of the input,
//   is one U+FFFD, and the byte after it is read afresh;
// - UTF-8 to Unicode: one U+FFFD per maximal ill-formed subsequence (Unicode's "maximal subpart");
// - Unicode to GBK: one "?" per UTF-16 unit GBK lacks, surrogates included;
// - Unicode to UTF-8: "?" for a lone surrogate.
// Known are the names of code page 936, UTF-8, UTF-16LE, UTF-16BE and ISO-8859-1; any other name
// opens nothing. The structure of code page 936 is fixed, as ICU's windows-936-2000 has it: the
// lead bytes are 0x81-0xFE, 0x80 is U+20AC and 0xFF is U+F8F5 (Wine's table differs there).
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string_view>

#include "text/ascii_case.h"
#include "text/icu_converter.h"
#include "text/utf8.h"

struct UConverter {
  enum class Kind { gbk, utf8, utf16le, utf16be, latin1 };
  Kind kind;
  std::string pending_bytes;  // the start of a character that the next call finishes
  char16_t pending_high = 0;  // a high surrogate waiting for its low one (to UTF-8)
};

namespace {

constexpr const char* kGbkName = "windows-936-2000";
constexpr const char* kUtf8Name = "UTF-8";
constexpr const char* kUtf16LeName = "UTF-16LE";
constexpr const char* kUtf16BeName = "UTF-16BE";
constexpr const char* kLatin1Name = "ISO-8859-1";
constexpr char16_t kReplacement = 0xFFFD;
constexpr UINT kCodePage936 = 936;

constexpr std::string_view kGbkNames[] = {
    "gbk",  "cp936", "ms936", "windows-936", "windows-936-2000", "x-gbk", "csgbk", "gb2312",
    "csgb2312", "euc-cn", "x-euc-cn", "chinese", "gb_2312-80", "ibm-1386"};
constexpr std::string_view kUtf8Names[] = {"utf-8", "utf8", "unicode-1-1-utf-8", "x-unicode20utf8",
                                           "cp65001"};
constexpr std::string_view kUtf16LeNames[] = {"utf-16le", "utf16le", "x-utf-16le", "unicodelittle"};
constexpr std::string_view kUtf16BeNames[] = {"utf-16be", "utf16be", "x-utf-16be", "unicodebig"};
constexpr std::string_view kLatin1Names[] = {"iso-8859-1", "iso8859-1", "iso_8859-1", "latin1", "l1",
                                             "cp819", "ibm819", "8859_1", "csisolatin1"};

// Code page 936 as Windows converts valid text; 0 where there is no mapping (U+0000 and the
// byte 0 map to each other and are handled first).
struct CodePage {
  char16_t single[0x100] = {};
  bool lead[0x100] = {};
  char16_t pair[0x8000] = {};     // [(lead - 0x80) << 8 | trail]
  uint16_t encode[0x10000] = {};  // below 0x100 one byte, else lead << 8 | trail
};

bool is_trail(unsigned char byte) { return byte >= 0x40 && byte != 0x7F && byte != 0xFF; }

bool is_surrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

const CodePage& code_page() {
  static const CodePage* const table = [] {
    auto* t = new CodePage;
    for (int b = 0; b < 0x80; ++b) t->single[b] = static_cast<char16_t>(b);
    t->single[0x80] = 0x20AC;
    t->single[0xFF] = 0xF8F5;
    for (int b = 0x81; b < 0xFF; ++b) t->lead[b] = true;
    for (int lead = 0x80; lead < 0x100; ++lead) {
      if (!t->lead[lead]) continue;
      for (int trail = 0x40; trail < 0x100; ++trail) {
        if (!is_trail(static_cast<unsigned char>(trail))) continue;
        const char bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        wchar_t unit = 0;
        if (::MultiByteToWideChar(kCodePage936, MB_ERR_INVALID_CHARS, bytes, 2, &unit, 1) == 1) {
          t->pair[(lead - 0x80) << 8 | trail] = static_cast<char16_t>(unit);
        }
      }
    }
    for (uint32_t u = 1; u < 0x10000; ++u) {
      const auto unit = static_cast<wchar_t>(u);
      if (is_surrogate(static_cast<char16_t>(u))) continue;
      char bytes[4] = {};
      BOOL used_default = FALSE;
      const int written = ::WideCharToMultiByte(kCodePage936, WC_NO_BEST_FIT_CHARS, &unit, 1, bytes,
                                                sizeof bytes, nullptr, &used_default);
      if (used_default || written < 1 || written > 2) continue;
      const auto first = static_cast<unsigned char>(bytes[0]);
      t->encode[u] = written == 1 ? first : static_cast<uint16_t>(first << 8 | static_cast<unsigned char>(bytes[1]));
    }
    t->encode[0x20AC] = 0x80;
    t->encode[0xF8F5] = 0xFF;
    return t;
  }();
  return *table;
}

// One character of `in` decoded into `out` (one or two units, their count in `units`): the
// number of bytes it took; 0 when `in` ends inside a character and more may follow.
size_t decode_gbk(const CodePage& t, std::string_view in, bool flush, char16_t* out, int& units) {
  units = 1;
  const auto first = static_cast<unsigned char>(in[0]);
  if (!t.lead[first]) {
    out[0] = t.single[first];
    if (out[0] == 0 && first != 0) out[0] = kReplacement;
    return 1;
  }
  if (in.size() < 2) {
    if (!flush) return 0;
    out[0] = kReplacement;
    return 1;
  }
  const auto second = static_cast<unsigned char>(in[1]);
  if (!is_trail(second)) {
    out[0] = kReplacement;
    return 1;
  }
  const char16_t unit = t.pair[(first - 0x80) << 8 | second];
  out[0] = unit != 0 ? unit : kReplacement;
  return 2;
}

size_t decode_utf8(std::string_view in, bool flush, char16_t* out, int& units) {
  units = 1;
  const auto first = static_cast<unsigned char>(in[0]);
  const tolvaren::Utf8Lead lead = tolvaren::utf8_lead(first);
  if (lead.length == 1) {
    out[0] = first;
    return 1;
  }
  if (lead.length == 0) {
    out[0] = kReplacement;
    return 1;
  }
  unsigned char low = lead.second_low;
  unsigned char high = lead.second_high;
  for (size_t i = 1; i < lead.length; ++i) {
    if (i >= in.size()) {
      if (!flush) return 0;
      out[0] = kReplacement;  // the maximal subpart so far
      return i;
    }
    const auto next = static_cast<unsigned char>(in[i]);
    if (next < low || next > high) {
      out[0] = kReplacement;
      return i;
    }
    low = 0x80;
    high = 0xBF;
  }
  const uint32_t code = tolvaren::utf8_code_point(in, 0, lead.length);
  if (code < 0x10000) {
    out[0] = static_cast<char16_t>(code);
  } else {
    out[0] = static_cast<char16_t>(0xD800 | (code - 0x10000) >> 10);
    out[1] = static_cast<char16_t>(0xDC00 | ((code - 0x10000) & 0x3FF));
    units = 2;
  }
  return lead.length;
}

// UTF-16 in either byte order: a surrogate without its partner is one U+FFFD.
size_t decode_utf16(std::string_view in, bool big_endian, bool flush, char16_t* out, int& units) {
  units = 1;
  const auto unit_at = [&](size_t i) {
    const auto a = static_cast<unsigned char>(in[i]);
    const auto b = static_cast<unsigned char>(in[i + 1]);
    return static_cast<char16_t>(big_endian ? a << 8 | b : b << 8 | a);
  };
  if (in.size() < 2) {
    if (!flush) return 0;
    out[0] = kReplacement;
    return in.size();
  }
  const char16_t first = unit_at(0);
  if (first < 0xD800 || first > 0xDFFF) {
    out[0] = first;
    return 2;
  }
  if (first >= 0xDC00) {
    out[0] = kReplacement;
    return 2;
  }
  if (in.size() < 4) {
    if (!flush && in.size() < 4) return 0;
    out[0] = kReplacement;
    return 2;
  }
  const char16_t second = unit_at(2);
  if (second < 0xDC00 || second > 0xDFFF) {
    out[0] = kReplacement;
    return 2;
  }
  out[0] = first;
  out[1] = second;
  units = 2;
  return 4;
}

size_t decode_one(UConverter& converter, std::string_view in, bool flush, char16_t* out, int& units) {
  switch (converter.kind) {
    case UConverter::Kind::gbk: return decode_gbk(code_page(), in, flush, out, units);
    case UConverter::Kind::utf8: return decode_utf8(in, flush, out, units);
    case UConverter::Kind::utf16le: return decode_utf16(in, false, flush, out, units);
    case UConverter::Kind::utf16be: return decode_utf16(in, true, flush, out, units);
    case UConverter::Kind::latin1: break;
  }
  units = 1;
  out[0] = static_cast<unsigned char>(in[0]);
  return 1;
}

void append_unit(char16_t unit, bool big_endian, std::string& out) {
  const char high = static_cast<char>(unit >> 8);
  const char low = static_cast<char>(unit & 0xFF);
  out += big_endian ? high : low;
  out += big_endian ? low : high;
}

// `units` encoded and appended to `out`; an unfinished surrogate pair waits in the converter
// unless `flush`.
void encode(UConverter& converter, std::u16string_view units, bool flush, std::string& out) {
  if (converter.kind == UConverter::Kind::gbk) {
    const CodePage& t = code_page();
    for (const char16_t unit : units) {
      const uint16_t code = t.encode[unit];
      if (unit == 0) {
        out += '\0';
      } else if (code == 0) {
        out += '?';
      } else if (code < 0x100) {
        out += static_cast<char>(code);
      } else {
        out += static_cast<char>(code >> 8);
        out += static_cast<char>(code & 0xFF);
      }
    }
    return;
  }
  if (converter.kind == UConverter::Kind::latin1) {
    for (const char16_t unit : units) out += unit < 0x100 ? static_cast<char>(unit) : '?';
    return;
  }
  // UTF-8 and UTF-16: a pair of surrogates is one character, a lone one becomes "?".
  const bool big_endian = converter.kind == UConverter::Kind::utf16be;
  const auto write = [&](uint32_t code) {
    if (converter.kind == UConverter::Kind::utf8) {
      // The shared encoder writes U+FFFD for NUL; a converter keeps NUL as it is.
      if (code == 0) {
        out += '\0';
      } else {
        tolvaren::append_utf8(out, static_cast<char32_t>(code));
      }
    } else if (code < 0x10000) {
      append_unit(static_cast<char16_t>(code), big_endian, out);
    } else {
      append_unit(static_cast<char16_t>(0xD800 | (code - 0x10000) >> 10), big_endian, out);
      append_unit(static_cast<char16_t>(0xDC00 | (code & 0x3FF)), big_endian, out);
    }
  };
  for (const char16_t unit : units) {
    if (converter.pending_high != 0) {
      const char16_t high = converter.pending_high;
      converter.pending_high = 0;
      if (unit >= 0xDC00 && unit <= 0xDFFF) {
        write(0x10000 + ((static_cast<uint32_t>(high) - 0xD800) << 10) + (unit - 0xDC00));
        continue;
      }
      write('?');
    }
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      converter.pending_high = unit;
    } else if (is_surrogate(unit)) {
      write('?');
    } else {
      write(unit);
    }
  }
  if (flush && converter.pending_high != 0) {
    converter.pending_high = 0;
    write('?');
  }
}

void decode(UConverter& converter, std::string_view bytes, bool flush, std::u16string& out) {
  std::string joined;
  if (!converter.pending_bytes.empty()) {
    joined = converter.pending_bytes + std::string(bytes);
    converter.pending_bytes.clear();
    bytes = joined;
  }
  char16_t units[2];
  while (!bytes.empty()) {
    int count = 0;
    const size_t used = decode_one(converter, bytes, flush, units, count);
    if (used == 0) {
      converter.pending_bytes.assign(bytes);
      return;
    }
    out.append(units, static_cast<size_t>(count));
    bytes.remove_prefix(used);
  }
}

UConverter* open_kind(UConverter::Kind kind) { return new UConverter{kind, {}, 0}; }

}  // namespace

void ucnv_close(UConverter* converter) { delete converter; }

const char* ucnv_getName(const UConverter* converter, UErrorCode* status) {
  *status = U_ZERO_ERROR;
  switch (converter->kind) {
    case UConverter::Kind::gbk: return kGbkName;
    case UConverter::Kind::utf8: return kUtf8Name;
    case UConverter::Kind::utf16le: return kUtf16LeName;
    case UConverter::Kind::utf16be: return kUtf16BeName;
    case UConverter::Kind::latin1: break;
  }
  return kLatin1Name;
}

void ucnv_resetToUnicode(UConverter* converter) { converter->pending_bytes.clear(); }

void ucnv_resetFromUnicode(UConverter* converter) { converter->pending_high = 0; }

void ucnv_toUnicode(UConverter* converter, UChar** target, const UChar* target_limit,
                    const char** source, const char* source_limit, int32_t* /*offsets*/,
                    UBool flush, UErrorCode* status) {
  if (U_FAILURE(*status)) return;
  // A character left from the previous call first: whole, it is decoded with the new bytes.
  std::string_view in(*source, static_cast<size_t>(source_limit - *source));
  char16_t units[2];
  while (!in.empty() || !converter->pending_bytes.empty()) {
    int count = 0;
    size_t used = 0;
    size_t from_pending = converter->pending_bytes.size();
    if (from_pending > 0) {
      std::string joined = converter->pending_bytes;
      joined.append(in.substr(0, 4));
      used = decode_one(*converter, joined, flush, units, count);
      if (used == 0) {
        converter->pending_bytes = joined;
        in.remove_prefix(joined.size() - from_pending);
        *source = in.data();
        return;
      }
    } else {
      used = decode_one(*converter, in, flush, units, count);
      if (used == 0) {
        converter->pending_bytes.assign(in);
        *source = in.data() + in.size();
        return;
      }
    }
    if (target_limit - *target < count) {
      *status = U_BUFFER_OVERFLOW_ERROR;
      return;
    }
    std::memcpy(*target, units, static_cast<size_t>(count) * sizeof(char16_t));
    *target += count;
    if (from_pending > 0) {
      if (used >= from_pending) {
        in.remove_prefix(used - from_pending);
        converter->pending_bytes.clear();
      } else {
        converter->pending_bytes.erase(0, used);
      }
    } else {
      in.remove_prefix(used);
    }
    *source = in.data();
  }
  *source = source_limit;
}

void ucnv_fromUnicode(UConverter* converter, char** target, const char* target_limit,
                      const UChar** source, const UChar* source_limit, int32_t* /*offsets*/,
                      UBool flush, UErrorCode* status) {
  if (U_FAILURE(*status)) return;
  std::string out;
  const UChar* at = *source;
  while (at < source_limit) {
    out.clear();
    encode(*converter, std::u16string_view(at, 1), flush && at + 1 == source_limit, out);
    if (target_limit - *target < static_cast<ptrdiff_t>(out.size())) {
      *status = U_BUFFER_OVERFLOW_ERROR;
      *source = at;
      return;
    }
    std::memcpy(*target, out.data(), out.size());
    *target += out.size();
    ++at;
  }
  *source = at;
}

namespace tolvaren::icu {

Converter open_gbk() { return Converter(open_kind(UConverter::Kind::gbk)); }

Converter open_by_name(const char* name) {
  for (const std::string_view alias : kGbkNames) {
    if (equals_ignoring_case(name, alias)) return open_gbk();
  }
  const struct {
    const std::string_view* names;
    size_t count;
    UConverter::Kind kind;
  } others[] = {{kUtf8Names, std::size(kUtf8Names), UConverter::Kind::utf8},
                {kUtf16LeNames, std::size(kUtf16LeNames), UConverter::Kind::utf16le},
                {kUtf16BeNames, std::size(kUtf16BeNames), UConverter::Kind::utf16be},
                {kLatin1Names, std::size(kLatin1Names), UConverter::Kind::latin1}};
  for (const auto& other : others) {
    for (size_t i = 0; i < other.count; ++i) {
      if (equals_ignoring_case(name, other.names[i])) return Converter(open_kind(other.kind));
    }
  }
  return nullptr;
}

bool is_gbk(const UConverter* converter) { return converter->kind == UConverter::Kind::gbk; }

bool encode_append(UConverter* encoder, std::u16string_view units, bool flush, std::string& out) {
  encode(*encoder, units, flush, out);
  return true;
}

bool decode_append(UConverter* decoder, std::string_view bytes, bool flush, std::u16string& out) {
  decode(*decoder, bytes, flush, out);
  return true;
}

std::string transcode(UConverter* encoder, UConverter* decoder, std::string_view bytes,
                      size_t size_hint) {
  std::u16string units;
  units.reserve(bytes.size());
  decode(*decoder, bytes, true, units);
  std::string out;
  out.reserve(size_hint);
  encode(*encoder, units, true, out);
  return out;
}

}  // namespace tolvaren::icu
