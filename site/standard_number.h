// Chinese standard numbers ("GB/T 50001-2017", "GBJ 16-87", "DB11/T 1234-2015", "T/CECS 123"): the
// one a user asks for, the ones a hit's title holds, and which hits carry the wanted one. Titles are
// UTF-8 and write a number in any case, in ASCII or full-width forms, with or without spaces, so
// every number is kept folded: two spellings of one number compare equal.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tolvaren {

// Only this many bytes of a title are read, and this many numbers of it kept: titles come from
// the site and may be long and hostile.
inline constexpr size_t kMaxTitleScanBytes = 64 * 1024;
inline constexpr size_t kMaxNumbersPerTitle = 256;

// A code, a number and the year of the edition, if one is given. Code and number hold the folded
// form: ASCII, letters upper-case ("GB/T", "17799.1").
struct StandardNumber {
  std::string code;         // "GB", "GB/T", "GBJ", "DB11/T", "T/CECS"
  std::string number;       // digits, and ".digits" for a part: "17799.1"
  std::optional<int> year;  // as four digits: "87" is 1987

  // "GB/T 50001-2017"; the year always in four digits ("GBJ 16-1987"), none when unknown.
  std::string normalised() const;
  // What the site is searched with: code and number without the year ("GB/T 50001").
  std::string search_keyword() const;

  bool operator==(const StandardNumber&) const = default;
};

// True when `a` and `b` name the same standard (same code, same number), whatever their editions.
bool same_standard(const StandardNumber& a, const StandardNumber& b);

// A code may be written with spaces inside ("GB / T", "DB 11/T"), with "-" or "_" for its "/"
// ("GB-T", "GB_T"), or glued ("GBT"); every dash form separates the year.

// The number a user typed ("gb50016-2014", "ＧＢ／Ｔ　５０００１－２０１７"): the whole text, trimmed of
// spaces, must be one number. nullopt otherwise (empty, no code, no number, a dash without a
// year, anything more, invalid UTF-8 inside, longer than kMaxTitleScanBytes).
std::optional<StandardNumber> parse_standard_number(std::string_view text);

// Every number the title holds, in order. A code glued to a preceding letter or digit is no code
// ("XGB 50016" holds no GB number); a year followed by another digit is no year. Bytes that are
// not UTF-8 separate like any other character. Never fails; reads at most kMaxTitleScanBytes.
std::vector<StandardNumber> standard_numbers_in(std::string_view title);

// The first number of the title (for display); nullopt when it holds none.
std::optional<StandardNumber> title_number(std::string_view title);
// That number normalised ("GB 50016-2014"), as the folder's index records it; empty when none.
std::string normalised_title_number(std::string_view title);

struct TitleMatches {
  std::vector<size_t> indices;  // into the titles: newest edition first, page order among equals
  bool tied = false;            // the first two are the same edition: only page order chose
};

// The titles about `wanted`: their first number is `wanted` (same code and number; `wanted` in
// the folded form, as parsed). A number named later in a title ("代替 GB 8-2019") never makes it
// a match. With a year only that edition matches; without one the newest edition comes first and
// a title that gives no year for it counts as the oldest.
TitleMatches matching_titles(const StandardNumber& wanted, std::span<const std::string> titles);

}  // namespace tolvaren
