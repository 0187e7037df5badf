// find_text and find_text_reverse: searches that only match at a GBK character start.
#include "text/char_search.h"
#include "text/text.h"

namespace tolvaren {

position find_text(const Text& text, const Text& sub, position start, bool case_insensitive) {
  const std::string_view haystack = text.view();
  const size_t from = start < 1 ? 0 : static_cast<size_t>(start) - 1;
  if (from >= haystack.size()) return kNotFound;
  if (sub.empty()) return 1;  // also from a later start: the empty sub sits at the very front
  const size_t hit = char_search::find_at_char_start(haystack, sub.view(), from, case_insensitive);
  return hit == char_search::npos ? kNotFound : static_cast<position>(hit + 1);
}

position find_text_reverse(const Text& text, const Text& sub, bool case_insensitive) {
  const std::string_view haystack = text.view();
  if (haystack.empty()) return kNotFound;
  if (sub.empty()) return 1;
  // The walk steps one character past every match, so occurrences may overlap.
  position last = kNotFound;
  size_t from = 0;
  for (;;) {
    const size_t hit = char_search::find_at_char_start(haystack, sub.view(), from, case_insensitive);
    if (hit == char_search::npos) return last;
    last = static_cast<position>(hit + 1);
    from = hit + char_search::char_width(haystack, hit);
  }
}

}  // namespace tolvaren
