// Table-driven GBK steps: the mappings of the GBK converter (icu::open_gbk) read out of it once
// into lookup tables, and the conversions that run on them. Wherever a table has no answer (a
// surrogate, a malformed sequence, a byte pair that is not one character) the converter itself
// converts a stretch from there, so every result equals the converter's own, byte for byte.
// Shared by the charset layer and the regex matcher; internal to the layers.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tolvaren::gbk_table {

// A table entry the tables cannot answer: the converter decides.
inline constexpr uint16_t kAsk = 0xFFFF;
// An encode[] entry not read yet.
inline constexpr uint16_t kUnknown = 0xFFFE;

struct Tables {
  // The GBK of each UTF-16 unit alone: below 0x100 one byte, else lead << 8 | trail. kAsk for
  // the surrogates (they pair up, or stand alone as an illegal unit); kUnknown for a unit whose
  // entry the conversions below read from the converter on first use.
  mutable std::atomic<uint16_t> encode[0x10000];
  // The UTF-16 unit of each byte that is a character by itself whatever follows; kAsk for a lead
  // byte.
  uint16_t single[0x100];
  // The UTF-16 unit of each lead byte 0x80..0xFF and the byte after it read as one character:
  // pair[(lead - 0x80) << 8 | trail]; kAsk where the two bytes are not one character.
  uint16_t pair[0x8000];
  // Every byte below 0x80 decodes to the unit of the same value, and every such unit encodes to
  // that byte.
  bool ascii_is_identity;
};

// The tables, read out of the GBK converter on first use (thread-safe); null when ICU lacks the
// converter or the converter does not behave as a one- and two-byte code.
const Tables* tables();

// `gbk` decoded to UTF-16 into `out`, which has room for gbk.size() units (a byte never yields
// more than one), as the GBK converter decodes it in one pass. The number of units written;
// nullopt when the tables are missing, the converter failed or the result would hold a
// surrogate (never seen: code page 936 decodes to the BMP), so that a result is valid UTF-16.
std::optional<size_t> decode(std::string_view gbk, char16_t* out);

// `units` encoded in GBK and appended to `out`, as the GBK converter encodes them in one pass
// ("?" for each unit without a mapping). False (out unchanged) when the tables are missing or
// the converter failed.
bool encode_append(std::u16string_view units, std::string& out);

// UTF-8 `in[0, size)` converted to GBK as the converter pair UTF-8 -> GBK converts it in one pass
// ("?" for what GBK lacks and for each malformed sequence), written to `out`: a separate buffer
// of `size` bytes, or the same buffer at or before `in` (the conversion never writes past what
// it has read). The number of bytes written; nullopt when the tables are missing or a converter
// failed, which leaves `out` unfinished.
std::optional<size_t> utf8_to_gbk(const char* in, size_t size, char* out);

}  // namespace tolvaren::gbk_table
