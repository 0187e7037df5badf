// Standard numbers on arbitrary bytes: reading a title never fails and keeps at most
// kMaxNumbersPerTitle numbers; every number found reads back from its normalised form, and the
// title matches a number only when its first number is that one. A number put together from known
// parts (code, number, parts, year), written with random case, full-width forms, spaces, every
// dash form, and its code's "/" as " / ", "-" or "_" (or left out of "GB/T"), between any text,
// must be found in it as exactly those parts, and must not match another number, code or
// edition. A pasted list of numbers never fails either.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "site/number_list.h"
#include "site/standard_number.h"

using namespace tolvaren;

namespace {

bool holds(const std::vector<StandardNumber>& numbers, const StandardNumber& number) {
  for (const StandardNumber& n : numbers) {
    if (n == number) return true;
  }
  return false;
}

void check_any_text(const std::string& s) {
  const std::vector<StandardNumber> numbers = standard_numbers_in(s);
  FUZZ_CHECK(numbers.size() <= kMaxNumbersPerTitle);
  const std::optional<StandardNumber> first = title_number(s);
  FUZZ_CHECK(numbers.empty() ? !first : first == numbers.front());
  const std::vector<std::string> titles = {s};
  for (size_t k = 0; k < numbers.size() && k < 4; ++k) {
    const StandardNumber& n = numbers[k];
    FUZZ_CHECK(!n.code.empty() && n.code.front() >= 'A' && n.code.front() <= 'Z');
    FUZZ_CHECK(!n.number.empty() && n.number.front() >= '0' && n.number.front() <= '9');
    FUZZ_CHECK(parse_standard_number(n.normalised()) == n);
    // Only the first number makes the title a match; a later one only when it is the same.
    const bool about = same_standard(n, *first) && (!n.year || n.year == first->year);
    FUZZ_CHECK(matching_titles(n, titles).indices == (about ? std::vector<size_t>{0} : std::vector<size_t>{}));
  }
  // A pasted list: every number it gives is a number on its own, listed once; the skipped lines
  // named are lines of the text, in order.
  const NumberList list = parse_number_list(s);
  FUZZ_CHECK(list.numbers.size() <= kMaxListedNumbers);
  for (size_t k = 0; k < list.numbers.size() && k < 4; ++k) {
    FUZZ_CHECK(parse_standard_number(list.numbers[k].normalised()) == list.numbers[k]);
  }
  FUZZ_CHECK(list.skipped_lines.size() <= list.skipped);
  FUZZ_CHECK(list.skipped_lines.size() <= kMaxNamedSkippedLines);
  FUZZ_CHECK(std::is_sorted(list.skipped_lines.begin(), list.skipped_lines.end()));
  FUZZ_CHECK(list.skipped_lines.empty() || list.skipped_lines.front() >= 1);
  // A typed number is the first number of the same text read as a title.
  if (const std::optional<StandardNumber> typed = parse_standard_number(s)) {
    FUZZ_CHECK(first == typed);
  }
}

std::string utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

template <size_t N>
char32_t pick(FuzzedDataProvider& in, const char32_t (&choices)[N]) {
  return choices[in.ConsumeIntegralInRange<size_t>(0, N - 1)];
}

// `ascii` (letters, digits, "/", ".") in random case, each character ASCII or full-width.
std::string written(FuzzedDataProvider& in, const std::string& ascii) {
  std::string out;
  for (char c : ascii) {
    if (c >= 'A' && c <= 'Z' && in.ConsumeBool()) c = static_cast<char>(c + 32);
    out += utf8(in.ConsumeBool() ? static_cast<char32_t>(c) : static_cast<char32_t>(c) + 0xFEE0);
  }
  return out;
}

std::string spaces(FuzzedDataProvider& in, int min) {
  static const char32_t kSpaces[] = {' ', 0x3000, '\t', 0xA0};
  std::string out;
  const int n = in.ConsumeIntegralInRange<int>(min, 2);
  for (int i = 0; i < n; ++i) out += utf8(pick(in, kSpaces));
  return out;
}

std::string run(FuzzedDataProvider& in, char first, char last, int min, int max) {
  std::string out;
  const int n = in.ConsumeIntegralInRange<int>(min, max);
  for (int i = 0; i < n; ++i) out += static_cast<char>(in.ConsumeIntegralInRange<int>(first, last));
  return out;
}

void check_built_number(FuzzedDataProvider& in) {
  StandardNumber built;
  built.code = run(in, 'A', 'Z', 1, 5);
  switch (in.ConsumeIntegralInRange<int>(0, 2)) {
    case 1: built.code += "/" + run(in, 'A', 'Z', 1, 4); break;
    case 2: built.code += run(in, '0', '9', 1, 3) + "/" + run(in, 'A', 'Z', 1, 4); break;
    default: break;
  }
  built.number = run(in, '0', '9', 1, 6);
  const int parts = in.ConsumeIntegralInRange<int>(0, 2);
  for (int i = 0; i < parts; ++i) built.number += "." + run(in, '0', '9', 1, 3);
  std::string year;
  switch (in.ConsumeIntegralInRange<int>(0, 2)) {
    case 1: year = run(in, '0', '9', 2, 2); built.year = 1900 + std::stoi(year); break;
    case 2: year = run(in, '0', '9', 4, 4); built.year = std::stoi(year); break;
    default: break;
  }

  // A code written glued that stands for a code with a "/" is no longer the code built.
  if (built.code == "GBT" || built.code == "JGJT" || built.code == "CJJT") built.code += "X";

  static const char32_t kDashes[] = {'-',    0xFF0D, 0x2010, 0x2011, 0x2012, 0x2013, 0x2014, 0x2015,
                                     0x2043, 0x2212, 0x2E3A, 0x2E3B, 0xFE58, 0xFE63, 0x02D7};
  std::string code = written(in, built.code);
  if (const size_t slash = built.code.find('/'); slash != std::string::npos) {
    // The "/" between the code's halves as people write it, when letters come before it.
    const bool after_letter = built.code[slash - 1] >= 'A' && built.code[slash - 1] <= 'Z';
    const std::string first = written(in, built.code.substr(0, slash));
    const std::string second = written(in, built.code.substr(slash + 1));
    switch (after_letter ? in.ConsumeIntegralInRange<int>(0, 4) : 0) {
      case 1: code = first + spaces(in, 0) + utf8(in.ConsumeBool() ? '/' : 0xFF0F) + spaces(in, 0) + second; break;
      case 2: code = first + "-" + second; break;
      case 3: code = first + "_" + second; break;
      case 4: if (built.code == "GB/T") code = first + second; break;
      default: break;
    }
  }
  std::string number = code + spaces(in, 0) + written(in, built.number);
  if (built.year) number += spaces(in, 0) + utf8(pick(in, kDashes)) + spaces(in, 0) + written(in, year);

  // Any text around it, parted from it by a character that is no part of a number.
  const std::string title =
      in.ConsumeRandomLengthString(32) + "中" + number + "文" + in.ConsumeRandomLengthString(32);
  FUZZ_CHECK(holds(standard_numbers_in(title), built));
  FUZZ_CHECK(parse_standard_number(number) == built);
  FUZZ_CHECK(parse_standard_number(spaces(in, 0) + number + spaces(in, 0)) == built);

  // A title is about its first number: the built one leads it, and a number named after it
  // changes nothing.
  const std::vector<std::string> titles = {number + "文（代替 " + in.ConsumeRandomLengthString(32) + "）"};
  FUZZ_CHECK(title_number(titles[0]) == built);
  // A list line: its first number counts and the rest is ignored; a heading is skipped.
  const NumberList listed = parse_number_list("\xEF\xBB\xBF编号\r\n" + number + "\t标题（2018年版）\r\n");
  FUZZ_CHECK(listed.numbers == std::vector<StandardNumber>{built});
  FUZZ_CHECK(listed.skipped_lines == std::vector<size_t>{1});
  FUZZ_CHECK(matching_titles(built, titles).indices == std::vector<size_t>{0});
  StandardNumber any_edition = built;
  any_edition.year.reset();
  FUZZ_CHECK(matching_titles(any_edition, titles).indices == std::vector<size_t>{0});

  // Without the text around it, nothing else matches.
  const std::vector<std::string> alone = {number};
  StandardNumber other = built;
  other.number += "1";
  FUZZ_CHECK(matching_titles(other, alone).indices.empty());
  other = built;
  other.number += ".1";
  FUZZ_CHECK(matching_titles(other, alone).indices.empty());
  other = built;
  other.code = "X" + other.code;
  FUZZ_CHECK(matching_titles(other, alone).indices.empty());
  other = built;
  other.year = built.year.value_or(2000) + 1;
  FUZZ_CHECK(matching_titles(other, alone).indices.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  check_any_text(std::string(reinterpret_cast<const char*>(data), size));
  FuzzedDataProvider in(data, size);
  check_built_number(in);
  return 0;
}
