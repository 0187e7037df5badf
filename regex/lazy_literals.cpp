// Matching FIRST.*?SECOND without the engine.
//
// The engine tries the starts from left to right: at an occurrence s of FIRST it looks for the
// nearest SECOND from s + |FIRST| before the next line feed. When there is none, no later start
// on that line can match either (its stretch lies inside the one just searched), so the search
// goes on after the line feed. Every unit is passed over a bounded number of times.
#include "regex/lazy_literals.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "text/charset.h"

namespace tolvaren {

namespace {

constexpr std::u16string_view kLazyDotStar = u".*?";

bool is_literal(char16_t c) {
  if (c < 0x20 || c == 0x7F || (c >= 0xD800 && c <= 0xDFFF)) return false;
  return std::u16string_view(u"\\^$.|?*+()[]{}").find(c) == std::u16string_view::npos;
}

bool all_literal(std::u16string_view s) {
  for (const char16_t c : s) {
    if (!is_literal(c)) return false;
  }
  return !s.empty();
}

// The first offset in [from, to) holding `a` or `b`; `to` when none.
size_t find_either(const char16_t* p, size_t from, size_t to, char16_t a, char16_t b) {
  size_t i = from;
#if defined(__SSE2__)
  const __m128i want_a = _mm_set1_epi16(static_cast<short>(a));
  const __m128i want_b = _mm_set1_epi16(static_cast<short>(b));
  for (; i + 8 <= to; i += 8) {
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i hit = _mm_or_si128(_mm_cmpeq_epi16(units, want_a), _mm_cmpeq_epi16(units, want_b));
    const int mask = _mm_movemask_epi8(hit);
    if (mask != 0) return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask))) / 2;
  }
#endif
  for (; i < to; ++i) {
    if (p[i] == a || p[i] == b) return i;
  }
  return to;
}

bool matches_at(const char16_t* p, size_t at, size_t size, std::u16string_view literal) {
  return size - at >= literal.size() &&
         std::memcmp(p + at, literal.data(), literal.size() * sizeof(char16_t)) == 0;
}

}  // namespace

std::optional<LazyLiterals> LazyLiterals::of(const CompiledPattern& pattern) {
  if (!pattern.valid() || pattern.flags().ignore_case) return std::nullopt;
  const std::u16string source = gbk_to_utf16(pattern.source().view());
  const size_t star = source.find(kLazyDotStar);
  if (star == std::u16string::npos) return std::nullopt;
  const std::u16string_view whole(source);
  const std::u16string_view first = whole.substr(0, star);
  const std::u16string_view second = whole.substr(star + kLazyDotStar.size());
  if (!all_literal(first) || !all_literal(second)) return std::nullopt;
  return LazyLiterals{std::u16string(first), std::u16string(second)};
}

bool LazyLiterals::find(std::u16string_view subject, size_t from, size_t& start,
                        size_t& end) const {
  const char16_t* p = subject.data();
  const size_t size = subject.size();
  size_t at = from;
  while (at < size) {
    // The next FIRST.
    size_t s = at;
    for (;;) {
      s = find_either(p, s, size, first[0], first[0]);
      if (s == size) return false;
      if (matches_at(p, s, size, first)) break;
      ++s;
    }
    // The nearest SECOND on the same line.
    size_t e = s + first.size();
    for (;;) {
      e = find_either(p, e, size, second[0], u'\n');
      if (e == size) return false;
      if (p[e] == u'\n') break;
      if (matches_at(p, e, size, second)) {
        start = s;
        end = e + second.size();
        return true;
      }
      ++e;
    }
    at = e + 1;  // past the line feed
  }
  return false;
}

}  // namespace tolvaren
