// A list of standard numbers as a user writes or pastes it: one number a line; blank lines and
// lines that start with "#" are skipped. The window's number box reads its text through it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "site/standard_number.h"

namespace tolvaren {

// The most numbers one list may hold: each is a search and a download.
inline constexpr size_t kMaxListedNumbers = 10'000;

struct NumberList {
  std::vector<StandardNumber> numbers;  // in order; a number listed twice is kept once
  size_t bad_line = 0;                  // the first line that is no number (1-based); 0: none
  std::string bad_text;                 // that line, trimmed
  bool too_many = false;                // more than kMaxListedNumbers numbers
  bool ok() const { return bad_line == 0 && !too_many; }
};

// The numbers of `text` (UTF-8; a leading byte-order mark and CR LF line ends are fine). Stops
// at the first line that is no number, or at the number after kMaxListedNumbers.
NumberList parse_number_list(std::string_view text);

}  // namespace tolvaren
