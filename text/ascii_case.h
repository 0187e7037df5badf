// Case-blind comparisons for protocol words, charset names and file extensions: only the ASCII
// letters A-Z fold; every byte from 0x80 up compares as it is, so GBK and UTF-8 text never
// changes meaning.
#pragma once

#include <string_view>

namespace tolvaren {

bool equals_ignoring_case(std::string_view a, std::string_view b);
bool starts_with_ignoring_case(std::string_view text, std::string_view prefix);
bool ends_with_ignoring_case(std::string_view text, std::string_view suffix);

}  // namespace tolvaren
