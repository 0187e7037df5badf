// Finding a sub-text at a GBK character start without walking the text byte by byte.
//
// Fast path: a byte-level search (memchr/memmem, or an SSE2 scan for a case-folded first byte)
// proposes a candidate c, and a cheap test decides whether c is a character start. The test
// rests on two facts of the walk: a byte below 0x80 always ends a character (a one-byte
// character or a trail byte), so the byte after it starts one; and a run of k bytes >= 0x80
// that begins at a character start pairs up into k/2 characters. So c is a character start iff
// the run of bytes >= 0x80 just before c, back to the last byte below 0x80 or to the known
// start, is of even length. A rejected candidate is a trail byte, so c + 1 is the next known
// start; every byte is looked at by the backward test at most once, and only bytes the walk
// would pass over.
//
// Slow path: the plain walk (find_by_walk), used for short stretches and as the reference.
#include "text/char_search.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "text/byte_search.h"

namespace tolvaren::char_search {

namespace {

// Below this stretch length the plain walk is as fast as setting up a byte-level search.
constexpr size_t kShortStretch = 48;

// First byte-level occurrence of sub in p[from, size), ASCII case folded. npos when none.
size_t find_folded_bytes(const char* p, size_t size, size_t from, std::string_view sub) {
  const size_t m = sub.size();
  if (size - from < m) return npos;
  const size_t last = size - m;  // last offset where sub still fits
  const unsigned char first = fold_ascii(static_cast<unsigned char>(sub[0]));
  const bool first_is_letter = first >= 'a' && first <= 'z';
  // A letter matches both cases: byte | 0x20 equals the lower-case letter exactly for those two.
  const unsigned char case_bit = first_is_letter ? 0x20 : 0x00;
  size_t i = from;
#if defined(__SSE2__)
  const __m128i want = _mm_set1_epi8(static_cast<char>(first));
  const __m128i bit = _mm_set1_epi8(static_cast<char>(case_bit));
  while (i + 16 <= size && i <= last) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    unsigned mask = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(block, bit), want)));
    while (mask != 0) {
      const size_t j = i + static_cast<size_t>(__builtin_ctz(mask));
      if (j > last) return npos;
      if (bytes_match(p + j + 1, sub.data() + 1, m - 1, true)) return j;
      mask &= mask - 1;
    }
    i += 16;
  }
#endif
  for (; i <= last; ++i) {
    if ((static_cast<unsigned char>(p[i]) | case_bit) == first &&
        bytes_match(p + i + 1, sub.data() + 1, m - 1, true)) {
      return i;
    }
  }
  return npos;
}

// First byte-level occurrence of sub in p[from, size), exact. npos when none.
size_t find_exact_bytes(const char* p, size_t size, size_t from, std::string_view sub) {
  if (size - from < sub.size()) return npos;
  const void* hit = sub.size() == 1 ? std::memchr(p + from, sub[0], size - from)
                                    : search_bytes(p + from, size - from, sub);
  return hit == nullptr ? npos : static_cast<size_t>(static_cast<const char*>(hit) - p);
}

bool has_ascii_letter(std::string_view s) {
  for (char c : s) {
    if (static_cast<unsigned char>((static_cast<unsigned char>(c) | 0x20) - 'a') < 26u) return true;
  }
  return false;
}

}  // namespace

size_t high_run_start(const char* p, size_t floor, size_t end) {
  constexpr uint64_t kHighBits = 0x8080808080808080ull;
  size_t i = end;
  while (i >= floor + 8) {  // eight bytes at a time through long runs of double-byte text
    uint64_t word;
    std::memcpy(&word, p + i - 8, 8);
    if ((word & kHighBits) != kHighBits) break;
    i -= 8;
  }
  while (i > floor && is_lead_byte(p[i - 1])) --i;
  return i;
}

bool bytes_match(const char* a, const char* b, size_t n, bool fold) {
  if (!fold) return std::memcmp(a, b, n) == 0;
  for (size_t i = 0; i < n; ++i) {
    if (fold_ascii(static_cast<unsigned char>(a[i])) != fold_ascii(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

size_t find_by_walk(std::string_view text, std::string_view sub, size_t from, bool fold) {
  const size_t m = sub.size();
  for (size_t p = from; p < text.size() && text.size() - p >= m; p += char_width(text, p)) {
    if (bytes_match(text.data() + p, sub.data(), m, fold)) return p;
  }
  return npos;
}

size_t find_at_char_start(std::string_view text, std::string_view sub, size_t from, bool fold) {
  if (from >= text.size() || text.size() - from < sub.size()) return npos;
  if (text.size() - from < kShortStretch) return find_by_walk(text, sub, from, fold);

  fold = fold && has_ascii_letter(sub);
  const char* p = text.data();
  size_t known_start = from;
  for (;;) {
    const size_t c = fold ? find_folded_bytes(p, text.size(), known_start, sub)
                          : find_exact_bytes(p, text.size(), known_start, sub);
    if (c == npos) return npos;
    if (is_char_start(p, known_start, c)) return c;
    known_start = c + 1;  // c is a trail byte, so a character starts right after it
  }
}

}  // namespace tolvaren::char_search
