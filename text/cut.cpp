// Measuring and cutting a Text by bytes.
#include <algorithm>
#include <cstdint>

#include "text/text.h"

namespace tolvaren {

int32_t text_len(const Text& text) { return text.length(); }

// substr clamps the count, so an n longer than the text returns the whole text.
Text text_left(const Text& text, int32_t n) {
  if (n <= 0) return Text("");
  return Text(text.view().substr(0, static_cast<size_t>(n)));
}

Text text_right(const Text& text, int32_t n) {
  if (n <= 0) return Text("");
  // Clamping keep stops the start offset from going below zero when n exceeds the size.
  const size_t keep = std::min(static_cast<size_t>(n), text.view().size());
  return Text(text.view().substr(text.view().size() - keep));
}

Text text_mid(const Text& text, position start, int32_t n) {
  // start is 1-based. Given "abcdef", start 2 and n 3 give "bcd", while start 7 gives "".
  if (start < 1 || n <= 0 || start > text.length()) return Text("");
  return Text(text.view().substr(static_cast<size_t>(start) - 1, static_cast<size_t>(n)));
}

}  // namespace tolvaren
