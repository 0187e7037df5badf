// A pattern compiled for the matcher: ECMAScript regular-expression syntax, read by PCRE2 in
// UTF-16 mode so that positions count UTF-16 units, and JIT-compiled (the interpreter is
// quadratic on long lines full of lazy-pattern starts).
#pragma once

#include <cstdint>

#include "regex/pcre2_handles.h"
#include "text/text.h"

namespace tolvaren {

struct RegexFlags {
  bool ignore_case = true;  // letters match regardless of case
  bool multiline = true;    // "^" and "$" also match at line feeds
  bool global = true;       // every match, not only the first
};

class CompiledPattern {
 public:
  // Compiles `pattern` (GBK) with `flags`; never fails loudly: valid() tells whether PCRE2
  // accepted it. The pattern text and flags are kept either way.
  CompiledPattern(const Text& pattern, RegexFlags flags);

  const Text& source() const { return source_; }  // the pattern as given
  RegexFlags flags() const { return flags_; }
  bool valid() const { return code_ != nullptr; }
  const pcre2_code* code() const { return code_.get(); }  // null when not valid
  uint32_t group_count() const { return group_count_; }   // capturing groups; 0 when not valid
  bool jit_compiled() const { return jit_compiled_; }

 private:
  Text source_;
  RegexFlags flags_;
  Pcre2Code code_;
  uint32_t group_count_ = 0;
  bool jit_compiled_ = false;
};

}  // namespace tolvaren
