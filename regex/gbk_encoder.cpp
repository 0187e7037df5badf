// GBK text of match spans through the GBK tables, or one open converter.
#include "regex/gbk_encoder.h"

#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "text/charset.h"
#include "text/charset_table.h"

namespace tolvaren {

namespace {

// The number of units before the first NUL (all of them when there is none), eight at a time.
size_t units_before_nul(std::u16string_view units) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (; i + 8 <= units.size(); i += 8) {
    const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units.data() + i));
    const int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(eight, zero));
    if (mask != 0) return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask))) / 2;
  }
#endif
  for (; i < units.size(); ++i) {
    if (units[i] == u'\0') return i;
  }
  return units.size();
}

}  // namespace

GbkEncoder::GbkEncoder() : converter_(icu::open_gbk()) {}

Text GbkEncoder::encode(std::u16string_view units) const {
  if (!converter_) return utf16_to_gbk(units);
  units = units.substr(0, units_before_nul(units));
  std::string gbk;
  // The tables need no lock; the converter is the way when they are missing.
  if (gbk_table::encode_append(units, gbk)) return Text(std::move(gbk));
  const std::lock_guard<std::mutex> hold(mutex_);
  if (!icu::encode_append(converter_.get(), units, true, gbk)) {
    ucnv_resetFromUnicode(converter_.get());
    return Text();
  }
  return Text(std::move(gbk));
}

}  // namespace tolvaren
