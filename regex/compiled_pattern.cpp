// Compiling an ECMAScript pattern with PCRE2.
#include "regex/compiled_pattern.h"

#include <string>

#include "text/charset.h"

namespace tolvaren {

namespace {

// The PCRE2 readings of ECMAScript: \uhhhh escapes, a back-reference to a group that took no
// part matches the empty text, "$" without multiline only at the very end, and "[]" is a valid
// class that matches nothing. No PCRE2_UCP: \w, \d, \s and \b stay ASCII as in ECMAScript.
constexpr uint32_t kEcmaScriptOptions = PCRE2_UTF | PCRE2_ALT_BSUX | PCRE2_MATCH_UNSET_BACKREF |
                                        PCRE2_DOLLAR_ENDONLY | PCRE2_ALLOW_EMPTY_CLASS;

}  // namespace

CompiledPattern::CompiledPattern(const Text& pattern, RegexFlags flags)
    : source_(pattern), flags_(flags) {
  const std::u16string pattern16 = gbk_to_utf16(pattern.view());
  Pcre2CompileContext context(pcre2_compile_context_create(nullptr));
  if (context == nullptr) return;
  // Only a line feed ends a line: "." matches a carriage return, as in the reference engine.
  pcre2_set_newline(context.get(), PCRE2_NEWLINE_LF);

  uint32_t options = kEcmaScriptOptions;
  if (flags.ignore_case) options |= PCRE2_CASELESS;
  if (flags.multiline) options |= PCRE2_MULTILINE;
  int error = 0;
  PCRE2_SIZE error_offset = 0;
  code_.reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern16.data()), pattern16.size(),
                            options, &error, &error_offset, context.get()));
  if (code_ == nullptr) return;
  pcre2_pattern_info(code_.get(), PCRE2_INFO_CAPTURECOUNT, &group_count_);
  // Without JIT (a platform that forbids executable memory) the interpreter runs under the
  // match and heap limits instead.
  jit_compiled_ = pcre2_jit_compile(code_.get(), PCRE2_JIT_COMPLETE) == 0;
}

}  // namespace tolvaren
