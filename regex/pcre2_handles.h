// Owners of the PCRE2 objects the matcher uses, from the 16-bit library (the matcher runs over
// UTF-16). Each handle is freed by its own PCRE2 routine when its owner goes away.
#pragma once

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <memory>

namespace tolvaren {

struct Pcre2Free {
  void operator()(pcre2_code* p) const { pcre2_code_free(p); }
  void operator()(pcre2_compile_context* p) const { pcre2_compile_context_free(p); }
  void operator()(pcre2_match_context* p) const { pcre2_match_context_free(p); }
  void operator()(pcre2_match_data* p) const { pcre2_match_data_free(p); }
  void operator()(pcre2_jit_stack* p) const { pcre2_jit_stack_free(p); }
};

using Pcre2Code = std::unique_ptr<pcre2_code, Pcre2Free>;
using Pcre2CompileContext = std::unique_ptr<pcre2_compile_context, Pcre2Free>;
using Pcre2MatchContext = std::unique_ptr<pcre2_match_context, Pcre2Free>;
using Pcre2MatchData = std::unique_ptr<pcre2_match_data, Pcre2Free>;
using Pcre2JitStack = std::unique_ptr<pcre2_jit_stack, Pcre2Free>;

}  // namespace tolvaren
