// Blanks around a piece of plain (ASCII-compatible) text: the trim that settings lines and link
// lists share. GBK text has its own, character-aware trim_spaces (text/text.h).
#pragma once

#include <string_view>

namespace tolvaren {

// `text` without the spaces, tabs, CRs and LFs at either end; empty when it holds nothing else.
constexpr std::string_view trim_blanks(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\n";
  const size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

}  // namespace tolvaren
