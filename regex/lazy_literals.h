// Patterns of the form FIRST.*?SECOND, two runs of literal characters around a lazy dot-star,
// matched case-sensitively (the hit pattern is one): their matches found with vectorised unit
// searches instead of the engine, the same matches the engine finds.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "regex/compiled_pattern.h"

namespace tolvaren {

struct LazyLiterals {
  std::u16string first;
  std::u16string second;

  // The two literals when `pattern` (valid) has that form and does not ignore case; nullopt
  // otherwise. A literal holds no syntax character, no control character and no surrogate.
  static std::optional<LazyLiterals> of(const CompiledPattern& pattern);

  // The first match [start, end) in `subject` that begins at or after `from`: FIRST, then the
  // nearest SECOND after it with no line feed between (a dot matches anything but a line feed).
  // False when there is none. Linear in the stretch of the subject it passes over.
  bool find(std::u16string_view subject, size_t from, size_t& start, size_t& end) const;
};

}  // namespace tolvaren
