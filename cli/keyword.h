// A search keyword as tolvaren-cli takes it: the site searches GBK text, so a keyword must be
// UTF-8 that GBK can hold; it is refused, not sent with "?" in place of what GBK lacks.
#pragma once

#include <string_view>

#include "cli/cli.h"

namespace tolvaren::cli {

enum class KeywordProblem { none, empty, not_utf8, not_gbk };

KeywordProblem keyword_problem(std::string_view keyword);

// False, with the reason on standard error, when `keyword` is refused (then exit kExitUsage).
bool keyword_usable(std::string_view keyword, Io& io);

}  // namespace tolvaren::cli
