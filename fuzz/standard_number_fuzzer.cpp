// Standard numbers on arbitrary bytes: reading a title never fails and keeps at most
// kMaxNumbersPerTitle numbers; every number found reads back from its normalised form, and the
// title it came from matches it. A number put together from known parts (code, number, parts,
// year), written with random case, full-width forms, spaces and dashes between any text, must be
// found in it as exactly those parts, and must not match another number, code or edition. A
// pasted list of numbers never fails either.
#include <fuzzer/FuzzedDataProvider.h>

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
    FUZZ_CHECK(matching_titles(n, titles).indices == std::vector<size_t>{0});
  }
  // A pasted list: every number it gives is a number on its own, listed once, and a bad line is
  // a line of the text.
  const NumberList list = parse_number_list(s);
  FUZZ_CHECK(list.numbers.size() <= kMaxListedNumbers);
  for (size_t k = 0; k < list.numbers.size() && k < 4; ++k) {
    FUZZ_CHECK(parse_standard_number(list.numbers[k].normalised()) == list.numbers[k]);
  }
  FUZZ_CHECK(list.bad_line == 0 || s.find(list.bad_text) != std::string::npos);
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

  static const char32_t kDashes[] = {'-', 0xFF0D, 0x2014, 0x2013, 0x2212};
  std::string number = written(in, built.code) + spaces(in, 0) + written(in, built.number);
  if (built.year) number += spaces(in, 0) + utf8(pick(in, kDashes)) + spaces(in, 0) + written(in, year);

  // Any text around it, parted from it by a character that is no part of a number.
  const std::string title =
      in.ConsumeRandomLengthString(32) + "中" + number + "文" + in.ConsumeRandomLengthString(32);
  FUZZ_CHECK(holds(standard_numbers_in(title), built));
  FUZZ_CHECK(parse_standard_number(number) == built);
  FUZZ_CHECK(parse_standard_number(spaces(in, 0) + number + spaces(in, 0)) == built);

  const std::vector<std::string> titles = {title};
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
