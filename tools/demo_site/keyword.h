// Reading the search keyword out of a request target. The program escapes keywords like
// ECMAScript's escape(): %XX is the character U+00XX and %uXXXX a UTF-16 code unit.
#pragma once

#include <string>
#include <string_view>

namespace tolvaren::demo {

// The value of the first `name` parameter of the target's query ("/p?a=1&name=v"), still
// escaped; empty when it is missing.
std::string query_value(std::string_view target, std::string_view name);

// Decodes %XX and %uXXXX escapes (surrogate pairs joined) into UTF-8; "+" stays "+", and a "%"
// that does not start a well-formed escape, or an unpaired surrogate, is kept as it stands
// (the surrogate as U+FFFD). Other bytes pass through.
std::string decode_keyword(std::string_view escaped);

}  // namespace tolvaren::demo
