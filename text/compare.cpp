// Comparing Texts and Bytes.
#include "text/text.h"

namespace tolvaren {

int text_compare(const Text& a, const Text& b) {
  // std::char_traits<char>::compare orders bytes as unsigned values, like memcmp.
  const int order = a.view().compare(b.view());
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

bool bytes_equal(const Bytes& a, const Bytes& b) { return a.view() == b.view(); }

}  // namespace tolvaren
