// A list of standard numbers as people keep them: typed or pasted into the window's number box,
// or a file saved by Notepad, Excel ("Unicode 文本", "CSV (逗号分隔)") or an editor, read by
// `tolvaren-cli get --numbers`. Each line's standard number counts and the rest of the line is
// ignored (a title, "（2018年版）", the other cells of a CSV or tab-separated row). A line is
// read as a CSV row: cells split at commas and tabs, a quoted cell may hold line breaks and
// commas, and a cell that is a number and nothing else wins over a number inside another cell.
// Blank lines and lines that start with "#" are skipped; any other line without a number is
// skipped and named, and the list goes on.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "site/standard_number.h"

namespace tolvaren {

// The most numbers one list may hold: each is a search and a download.
inline constexpr size_t kMaxListedNumbers = 10'000;
// The most skipped lines a list names; more are only counted.
inline constexpr size_t kMaxNamedSkippedLines = 1'000;

struct NumberList {
  std::vector<StandardNumber> numbers;  // in order; a number listed twice is kept once
  std::vector<size_t> skipped_lines;    // lines (1-based) with text but no number, the first ones
  size_t skipped = 0;                   // how many such lines there were in all
  bool too_many = false;                // more than kMaxListedNumbers numbers
  bool ok() const { return !too_many; }
};

// The numbers of `text`: the bytes of a list file in any encoding text_file_to_utf8 reads (UTF-8
// with or without a byte-order mark, UTF-16 with or without its mark, GBK), lines ended by LF,
// CR LF or a lone CR.
// Stops at the number after kMaxListedNumbers.
NumberList parse_number_list(std::string_view text);

}  // namespace tolvaren
