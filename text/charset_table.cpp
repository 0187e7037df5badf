// The GBK tables and the conversions on them.
//
// The tables are read out of the converter with a few large conversions rather than one call
// per character: every unit, byte or byte pair is followed by a line feed, which the converter
// maps to itself and which never occurs inside another character's bytes or units, so the
// output splits back into one answer per probe. Reading them takes about a millisecond.
//
// Where a table has no answer at position p, the converter converts the stretch from p to a
// point q at least kConverterStretch on, chosen so that the converter, reading the whole input
// in one pass, would also start afresh at q: q follows a byte or unit that is always a complete
// character by itself (ASCII for UTF-8, a byte below 0x40 for GBK, which no trail byte is, and a
// unit outside the surrogates for UTF-16). Since p is also such a point (the tables only ever
// consume whole characters), the stretch converts exactly as within the whole.
#include "text/charset_table.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "text/icu_converter.h"

namespace tolvaren::gbk_table {

namespace {

constexpr size_t kConverterStretch = 4096;
constexpr char16_t kProbeEnd = u'\n';

bool is_surrogate(uint32_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

// Splits `output` at each line feed into `count` answers, handing each to `take(answer)`.
// False unless there are exactly `count` answers, none of them empty.
template <typename Char, typename Take>
bool split_answers(std::basic_string_view<Char> output, size_t count, Take take) {
  size_t at = 0;
  for (size_t i = 0; i < count; ++i) {
    const size_t end = output.find(static_cast<Char>(kProbeEnd), at);
    if (end == output.npos || end == at) return false;
    take(output.substr(at, end - at));
    at = end + 1;
  }
  return at == output.size();
}

// The entry of encode[] for what the converter made of one unit alone.
uint16_t encode_entry(std::string_view gbk_bytes) {
  const auto first = static_cast<unsigned char>(gbk_bytes.empty() ? 0 : gbk_bytes[0]);
  if (gbk_bytes.size() == 1) return first;
  if (gbk_bytes.size() == 2 && first >= 0x80) {
    const auto code = static_cast<uint16_t>(first << 8 | static_cast<unsigned char>(gbk_bytes[1]));
    if (code != kAsk && code != kUnknown) return code;
  }
  return kAsk;
}

// single[] and pair[]: every byte before a line feed, and every byte 0x80..0xFF before every
// byte 0x40..0xFF (the trail bytes of a two-byte code page) and a line feed. A byte is a lead
// byte when some pair with it is one character; any other byte that gives one unit by itself is
// a character by itself. The line feed, which cannot be probed so, must decode to itself.
bool read_decode_tables(UConverter* gbk, Tables& t) {
  constexpr int kFirstTrail = 0x40;
  constexpr size_t kPairProbes = 128 * (256 - kFirstTrail);
  std::string probes;
  probes.reserve(2 * 256 + 3 * kPairProbes);
  for (int b = 0; b < 256; ++b) {
    if (b == '\n') continue;
    probes += static_cast<char>(b);
    probes += '\n';
  }
  for (int lead = 0x80; lead < 256; ++lead) {
    for (int trail = kFirstTrail; trail < 256; ++trail) {
      probes += static_cast<char>(lead);
      probes += static_cast<char>(trail);
      probes += '\n';
    }
  }
  std::u16string output;
  if (!icu::decode_append(gbk, probes, true, output)) return false;

  uint16_t alone[256];
  bool is_lead[256] = {};
  size_t answer = 0;
  const bool split = split_answers<char16_t>(output, 255 + kPairProbes, [&](std::u16string_view units) {
    if (answer < 255) {
      const size_t b = answer < '\n' ? answer : answer + 1;
      alone[b] = units.size() == 1 && !is_surrogate(units[0]) ? units[0] : kAsk;
    } else {
      const size_t lead = 0x80 + (answer - 255) / (256 - kFirstTrail);
      const size_t trail = kFirstTrail + (answer - 255) % (256 - kFirstTrail);
      const bool one_character = units.size() == 1 && !is_surrogate(units[0]);
      t.pair[(lead - 0x80) << 8 | trail] = one_character ? units[0] : kAsk;
      if (one_character) is_lead[lead] = true;
    }
    ++answer;
  });
  if (!split) return false;
  std::u16string line_feed;
  if (!icu::decode_append(gbk, "\n", true, line_feed) || line_feed != u"\n") return false;
  alone['\n'] = u'\n';

  for (int b = 0; b < 256; ++b) t.single[b] = is_lead[b] ? kAsk : alone[b];
  for (int lead = 0x80; lead < 256; ++lead) {
    for (int trail = 0; trail < kFirstTrail; ++trail) t.pair[(lead - 0x80) << 8 | trail] = kAsk;
  }
  return true;
}

// encode[]: what the converter makes of each unit that some byte or pair decodes to, the
// surrogates left to the converter, and every other unit read on first use (most of them are
// characters GBK lacks, and the converter's "?" for them is slow to ask for all at once).
bool read_encode_table(UConverter* gbk, Tables& t) {
  for (uint32_t unit = 0; unit < 0x10000; ++unit) {
    t.encode[unit].store(is_surrogate(unit) ? kAsk : kUnknown, std::memory_order_relaxed);
  }
  std::vector<bool> asked(0x10000);
  std::vector<char16_t> units;
  units.reserve(0x8000 + 256);
  auto ask = [&](uint16_t unit) {
    if (unit == kAsk || unit == kProbeEnd || is_surrogate(unit) || asked[unit]) return;
    asked[unit] = true;
    units.push_back(static_cast<char16_t>(unit));
  };
  for (const uint16_t unit : t.single) ask(unit);
  for (const uint16_t unit : t.pair) ask(unit);
  std::u16string probes;
  probes.reserve(2 * units.size());
  for (const char16_t unit : units) {
    probes += unit;
    probes += kProbeEnd;
  }
  std::string output;
  if (!icu::encode_append(gbk, probes, true, output)) return false;
  size_t i = 0;
  const bool split = split_answers<char>(output, units.size(), [&](std::string_view gbk_bytes) {
    t.encode[units[i++]].store(encode_entry(gbk_bytes), std::memory_order_relaxed);
  });
  if (!split) return false;
  std::string line_feed;
  if (!icu::encode_append(gbk, std::u16string_view(&kProbeEnd, 1), true, line_feed)) return false;
  t.encode[kProbeEnd].store(encode_entry(line_feed), std::memory_order_relaxed);
  return true;
}

std::unique_ptr<Tables> read_tables() {
  try {
    icu::Converter gbk = icu::open_gbk();
    if (!gbk) return nullptr;
    auto t = std::make_unique<Tables>();
    if (!read_decode_tables(gbk.get(), *t) || !read_encode_table(gbk.get(), *t)) return nullptr;
    t->ascii_is_identity = true;
    for (uint16_t b = 0; b < 0x80; ++b) {
      if (t->single[b] != b || t->encode[b].load(std::memory_order_relaxed) != b) {
        t->ascii_is_identity = false;
      }
    }
    return t;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// The end of the stretch the converter takes over from `p`: at least kConverterStretch on (or
// the end), just after an element for which `complete` holds.
template <typename Char, typename Complete>
size_t stretch_end(const Char* in, size_t size, size_t p, Complete complete) {
  size_t q = size - p <= kConverterStretch ? size : p + kConverterStretch;
  while (q < size && !complete(in[q - 1])) ++q;
  return q;
}

// Reads the entry of a unit not read yet from the converter, opening it first if need be.
[[gnu::noinline]] uint16_t read_unit(const Tables& t, char16_t unit, icu::Converter& converter) {
  if (!converter) {
    converter = icu::open_gbk();
    if (!converter) return kAsk;
  }
  std::string gbk_bytes;
  ucnv_resetFromUnicode(converter.get());
  if (!icu::encode_append(converter.get(), std::u16string_view(&unit, 1), true, gbk_bytes)) {
    return kAsk;
  }
  // Threads that read the same unit at once store the same entry.
  const uint16_t code = encode_entry(gbk_bytes);
  t.encode[unit].store(code, std::memory_order_relaxed);
  return code;
}

inline uint16_t encode_unit(const Tables& t, char16_t unit, icu::Converter& converter) {
  const uint16_t code = t.encode[unit].load(std::memory_order_relaxed);
  return code != kUnknown ? code : read_unit(t, unit, converter);
}

}  // namespace

const Tables* tables() {
  static const std::unique_ptr<Tables> read = read_tables();
  return read.get();
}

std::optional<size_t> decode(std::string_view gbk, char16_t* out) {
  const Tables* t = tables();
  if (t == nullptr) return std::nullopt;
  const auto* in = reinterpret_cast<const unsigned char*>(gbk.data());
  const size_t size = gbk.size();
  icu::Converter converter;  // opened when a stretch needs it
  size_t r = 0;
  size_t w = 0;
  while (r < size) {
#if defined(__SSE2__)
    if (t->ascii_is_identity) {
      // Runs of ASCII widen sixteen bytes at a time. All sixteen are stored even when a byte
      // of 0x80 or above cuts the run short (w + 16 <= r + 16 stays inside `out`); the units
      // past the run are written again.
      const __m128i zero = _mm_setzero_si128();
      while (size - r >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + r));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + w), _mm_unpacklo_epi8(bytes, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + w + 8), _mm_unpackhi_epi8(bytes, zero));
        const int high = _mm_movemask_epi8(bytes);
        if (high != 0) {
          const size_t ascii = static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(high)));
          r += ascii;
          w += ascii;
          break;
        }
        r += 16;
        w += 16;
      }
      if (r == size) break;
    }
#endif
    // Runs of two-byte characters in a tighter loop.
    while (size - r >= 2 && in[r] >= 0x80 && t->single[in[r]] == kAsk) {
      const uint16_t unit = t->pair[(in[r] - 0x80) << 8 | in[r + 1]];
      if (unit == kAsk) break;
      out[w++] = unit;
      r += 2;
    }
    if (r == size) break;
    const unsigned char b = in[r];
    if (const uint16_t unit = t->single[b]; unit != kAsk) {
      out[w++] = unit;
      ++r;
      continue;
    }
    if (b >= 0x80 && r + 1 < size) {
      if (const uint16_t unit = t->pair[(b - 0x80) << 8 | in[r + 1]]; unit != kAsk) {
        out[w++] = unit;
        r += 2;
        continue;
      }
    }
    // The converter takes the stretch [r, q).
    if (!converter) {
      converter = icu::open_gbk();
      if (!converter) return std::nullopt;
    }
    const size_t q = stretch_end(in, size, r, [](unsigned char c) { return c < 0x40; });
    auto* target = reinterpret_cast<UChar*>(out + w);
    const char* source = reinterpret_cast<const char*>(in + r);
    UErrorCode status = U_ZERO_ERROR;
    ucnv_resetToUnicode(converter.get());
    // Room for q - r units, as many as the stretch has bytes; w <= r keeps it inside `out`.
    ucnv_toUnicode(converter.get(), &target, target + (q - r), &source,
                   reinterpret_cast<const char*>(in + q), nullptr, true, &status);
    if (U_FAILURE(status)) return std::nullopt;
    const size_t end = static_cast<size_t>(reinterpret_cast<char16_t*>(target) - out);
    // No table entry is a surrogate; a stretch that gave one leaves the work to the caller's
    // converter, so that the result is never anything but valid UTF-16 here.
    for (; w < end; ++w) {
      if (is_surrogate(out[w])) return std::nullopt;
    }
    r = q;
  }
  return w;
}

namespace {

// `units` in GBK into `out`, which has room for two bytes a unit (a character, or "?" per unit
// of what GBK lacks). The number of bytes written; nullopt when the converter failed.
std::optional<size_t> encode_into(const Tables& t, std::u16string_view units, char* out) {
  icu::Converter converter;
  const size_t size = units.size();
  size_t r = 0;
  size_t w = 0;
  while (r < size) {
#if defined(__SSE2__)
    if (t.ascii_is_identity) {
      // Runs of ASCII narrow eight units at a time.
      const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
      while (size - r >= 8) {
        const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units.data() + r));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(eight, high), _mm_setzero_si128())) !=
            0xFFFF) {
          break;
        }
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + w), _mm_packus_epi16(eight, eight));
        r += 8;
        w += 8;
      }
      if (r == size) break;
    }
#endif
    const uint16_t code = encode_unit(t, units[r], converter);
    if (code < 0x100) {
      out[w++] = static_cast<char>(code);
      ++r;
      continue;
    }
    if (code != kAsk) {
      out[w++] = static_cast<char>(code >> 8);
      out[w++] = static_cast<char>(code & 0xFF);
      ++r;
      continue;
    }
    if (!converter) {
      converter = icu::open_gbk();
      if (!converter) return std::nullopt;
    }
    const size_t q = stretch_end(units.data(), size, r, [](char16_t c) { return !is_surrogate(c); });
    std::string stretch;
    ucnv_resetFromUnicode(converter.get());
    if (!icu::encode_append(converter.get(), units.substr(r, q - r), true, stretch) ||
        stretch.size() > 2 * (q - r)) {
      return std::nullopt;
    }
    std::memcpy(out + w, stretch.data(), stretch.size());
    w += stretch.size();
    r = q;
  }
  return w;
}

}  // namespace

bool encode_append(std::u16string_view units, std::string& out) {
  const Tables* t = tables();
  if (t == nullptr) return false;
  // A short text (a match) goes through the stack, so that the result is allocated once at its
  // size and never zero-filled.
  constexpr size_t kShort = 512;
  if (units.size() <= kShort) {
    char buffer[2 * kShort];
    const std::optional<size_t> written = encode_into(*t, units, buffer);
    if (!written) return false;
    out.append(buffer, *written);
    return true;
  }
  const size_t start = out.size();
  out.resize(start + 2 * units.size());
  const std::optional<size_t> written = encode_into(*t, units, out.data() + start);
  out.resize(written ? start + *written : start);
  return written.has_value();
}

namespace {

// The length of the well-formed UTF-8 sequence of a BMP character outside the surrogates at
// `p` (lead byte at least 0xC2), and its code point; 0 when it is anything else.
inline size_t bmp_sequence(const unsigned char* p, size_t left, uint32_t& code_point) {
  const unsigned char lead = p[0];
  if (lead < 0xE0) {
    if (lead < 0xC2 || left < 2 || (p[1] & 0xC0) != 0x80) return 0;
    code_point = (lead & 0x1Fu) << 6 | (p[1] & 0x3Fu);
    return 2;
  }
  if (lead >= 0xF0 || left < 3 || (p[1] & 0xC0) != 0x80 || (p[2] & 0xC0) != 0x80) return 0;
  code_point = (lead & 0x0Fu) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu);
  // Overlong forms and the surrogates are malformed.
  if (code_point < 0x800 || is_surrogate(code_point)) return 0;
  return 3;
}

}  // namespace

std::optional<size_t> utf8_to_gbk(const char* in_chars, size_t size, char* out_chars) {
  const Tables* t = tables();
  if (t == nullptr) return std::nullopt;
  const auto* in = reinterpret_cast<const unsigned char*>(in_chars);
  auto* out = reinterpret_cast<unsigned char*>(out_chars);
  icu::Converter utf8;
  icu::Converter gbk;
  size_t r = 0;
  size_t w = 0;
  while (r < size) {
    // Runs of ASCII: the table maps each to itself in every code page the converter could be;
    // checked all the same.
    if (t->ascii_is_identity) {
#if defined(__SSE2__)
      while (size - r >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + r));
        const int high = _mm_movemask_epi8(bytes);
        if (high != 0) {
          const size_t ascii = static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(high)));
          if (ascii != 0 && (out != in || w != r)) std::memmove(out + w, in + r, ascii);
          r += ascii;
          w += ascii;
          break;
        }
        if (out != in || w != r) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + w), bytes);
        r += 16;
        w += 16;
      }
#endif
      while (r < size && in[r] < 0x80) out[w++] = in[r++];
      if (r == size) break;
    }
    // Runs of three-byte characters (CJK text) in a tighter loop.
    while (size - r >= 3 && (in[r] & 0xF0) == 0xE0 && (in[r + 1] & 0xC0) == 0x80 &&
           (in[r + 2] & 0xC0) == 0x80) {
      const uint32_t cp = (in[r] & 0x0Fu) << 12 | (in[r + 1] & 0x3Fu) << 6 | (in[r + 2] & 0x3Fu);
      if (cp < 0x800 || is_surrogate(cp)) break;
      const uint16_t code = t->encode[cp].load(std::memory_order_relaxed);
      if (code < 0x100 || code >= kUnknown) break;  // the general path below takes these
      out[w] = static_cast<unsigned char>(code >> 8);
      out[w + 1] = static_cast<unsigned char>(code & 0xFF);
      w += 2;
      r += 3;
    }
    if (r == size) break;
    uint32_t code_point = in[r];
    size_t length = in[r] < 0x80 ? 1 : bmp_sequence(in + r, size - r, code_point);
    if (length != 0) {
      const uint16_t code = encode_unit(*t, static_cast<char16_t>(code_point), gbk);
      if (code < 0x100) {
        out[w++] = static_cast<unsigned char>(code);
        r += length;
        continue;
      }
      if (code != kAsk && length >= 2) {
        // Two bytes from a sequence of at least two: never past what has been read.
        out[w] = static_cast<unsigned char>(code >> 8);
        out[w + 1] = static_cast<unsigned char>(code & 0xFF);
        w += 2;
        r += length;
        continue;
      }
    }
    // The converters take the stretch [r, q): malformed or supplementary sequences.
    if (!utf8) utf8 = icu::open_by_name("UTF-8");
    if (!gbk) gbk = icu::open_gbk();
    if (!utf8 || !gbk) return std::nullopt;
    const size_t q = stretch_end(in, size, r, [](unsigned char c) { return c < 0x80; });
    const std::string stretch = icu::transcode(
        gbk.get(), utf8.get(), std::string_view(in_chars + r, q - r), q - r);
    // Each sequence or malformed piece gives at most as many bytes as it has; an empty result
    // is a failure, as a non-empty stretch always gives something.
    if (stretch.empty() || stretch.size() > q - r) return std::nullopt;
    std::memcpy(out + w, stretch.data(), stretch.size());
    w += stretch.size();
    r = q;
  }
  return w;
}

}  // namespace tolvaren::gbk_table
