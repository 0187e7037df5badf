// Standard numbers are read from a folded copy of the text: one ASCII character per code point,
// holding only what the grammar looks at (upper-case letters, digits, "/", ".", "-", space), and
// kOther for everything else. Full-width forms, dashes and spaces of every kind fold to their ASCII
// form there ("_" stays: file names write "GB_T"), so the grammar below is plain ASCII and every
// step of it moves forward.
#include "site/standard_number.h"

#include <algorithm>
#include <cstdio>

namespace tolvaren {

namespace {

constexpr char kOther = '*';

// The code point starting at text[i], and its length in `length`; nullopt (length 1) for a byte
// that does not start a well-formed sequence (overlong forms and surrogates included).
std::optional<char32_t> decode_at(std::string_view text, size_t i, size_t& length) {
  length = 1;
  const auto b0 = static_cast<unsigned char>(text[i]);
  if (b0 < 0x80) return b0;
  size_t count = 0;
  char32_t code = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    count = 1, code = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    count = 2, code = b0 & 0x0F;
    if (b0 == 0xE0) low = 0xA0;
    if (b0 == 0xED) high = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    count = 3, code = b0 & 0x07;
    if (b0 == 0xF0) low = 0x90;
    if (b0 == 0xF4) high = 0x8F;
  } else {
    return std::nullopt;
  }
  if (text.size() - i <= count) return std::nullopt;
  for (size_t k = 1; k <= count; ++k) {
    const auto b = static_cast<unsigned char>(text[i + k]);
    if (b < (k == 1 ? low : 0x80) || b > (k == 1 ? high : 0xBF)) return std::nullopt;
    code = (code << 6) | (b & 0x3F);
  }
  length = count + 1;
  return code;
}

char fold(char32_t c) {
  if (c >= 0xFF01 && c <= 0xFF5E) c -= 0xFEE0;  // full-width ASCII forms
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 32);
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '.' || c == '-' ||
      c == '_') {
    return static_cast<char>(c);
  }
  switch (c) {
    case ' ': case '\t': case '\n': case '\r': case '\f': case '\v':
    case 0xA0:    // no-break space
    case 0x3000:  // ideographic space
      return ' ';
    case 0x2010: case 0x2011:  // hyphen, non-breaking hyphen
    case 0x2012: case 0x2013:  // figure dash, en dash
    case 0x2014: case 0x2015:  // em dash, horizontal bar
    case 0x2043:               // hyphen bullet
    case 0x2212:               // minus sign
    case 0x2E3A: case 0x2E3B:  // two- and three-em dash
    case 0xFE58:               // small em dash
    case 0xFE63:               // small hyphen-minus
    case 0x02D7:               // modifier minus
      return '-';
    default:
      return kOther;
  }
}

// The first kMaxTitleScanBytes of `text`, folded.
std::string folded(std::string_view text) {
  text = text.substr(0, std::min(text.size(), kMaxTitleScanBytes));
  std::string out;
  out.reserve(text.size());
  size_t length = 1;
  for (size_t i = 0; i < text.size(); i += length) {
    const std::optional<char32_t> c = decode_at(text, i, length);
    out += c ? fold(*c) : kOther;
  }
  return out;
}

bool is_letter(char c) { return c >= 'A' && c <= 'Z'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alnum(char c) { return is_letter(c) || is_digit(c); }

// Each of these returns the end of the run of its kind starting at `i` in the folded text `s`.
size_t letters_end(std::string_view s, size_t i) {
  while (i < s.size() && is_letter(s[i])) ++i;
  return i;
}
size_t digits_end(std::string_view s, size_t i) {
  while (i < s.size() && is_digit(s[i])) ++i;
  return i;
}
size_t spaces_end(std::string_view s, size_t i) {
  while (i < s.size() && s[i] == ' ') ++i;
  return i;
}

// A code may start at `i`: a letter not glued to a letter or digit before it, nor to a "/" that
// is (the "T" of a "GB/T" that did not read as a number is no code of its own).
bool may_start_code(std::string_view s, size_t i) {
  if (!is_letter(s[i])) return false;
  if (i == 0) return true;
  if (is_alnum(s[i - 1])) return false;
  return !(s[i - 1] == '/' && i >= 2 && is_alnum(s[i - 2]));
}

struct Found {
  StandardNumber number;
  size_t end = 0;  // just past the number's last character in the folded text
};

// Codes written glued where their "/" was left out: "GBT 50001" is GB/T 50001. Only codes that
// are no code of their own written glued ("GBZ" and "JT" are codes in their own right).
constexpr std::string_view kGluedCodes[][2] = {
    {"GBT", "GB/T"}, {"JGJT", "JGJ/T"}, {"CJJT", "CJJ/T"}};

// The end of a separator between a code's two halves starting at `i`, when letters follow it:
// "/" with spaces around it ("GB / T"), or "-" or "_" written glued ("GB-T", "GB_T", as file
// names write the "/"). `i` itself when there is none.
size_t code_separator_end(std::string_view s, size_t i) {
  size_t j = i;
  if (j < s.size() && (s[j] == '-' || s[j] == '_')) {
    ++j;
  } else {
    j = spaces_end(s, j);
    if (j >= s.size() || s[j] != '/') return i;
    j = spaces_end(s, j + 1);
  }
  return j < s.size() && is_letter(s[j]) ? j : i;
}

// The number whose code starts at `i` (a letter) in the folded text `s`; nullopt when none does.
// Each run is scanned a bounded number of times, so reading a whole title stays linear.
std::optional<Found> number_at(std::string_view s, size_t i) {
  size_t j = letters_end(s, i);
  std::string code(s.substr(i, j - i));
  // Digits belong to the code when a "/" and letters follow ("DB11/T", "DB 11 / T"), and in a
  // local code without one ("DB11 687"), where a space parts them from the number. Only a local
  // code ("DB") may have a space before its digits.
  const size_t digits_start = code == "DB" ? spaces_end(s, j) : j;
  const size_t code_digits_end = digits_end(s, digits_start);
  if (code_digits_end > digits_start && code_separator_end(s, code_digits_end) > code_digits_end &&
      s[spaces_end(s, code_digits_end)] == '/') {
    code += s.substr(digits_start, code_digits_end - digits_start);
    j = code_digits_end;
  } else if (code == "DB" && digits_start == j && code_digits_end - j == 2) {
    const size_t after_spaces = spaces_end(s, code_digits_end);
    if (after_spaces > code_digits_end && after_spaces < s.size() && is_digit(s[after_spaces])) {
      code += s.substr(j, 2);
      j = code_digits_end;
    }
  }
  if (const size_t second = code_separator_end(s, j); second > j) {
    j = letters_end(s, second);
    code += "/";
    code += s.substr(second, j - second);
  } else {
    for (const auto& glued : kGluedCodes) {
      if (code == glued[0]) code = glued[1];
    }
  }
  Found found;
  found.number.code = std::move(code);

  const size_t number_start = spaces_end(s, j);
  if (number_start >= s.size() || !is_digit(s[number_start])) return std::nullopt;
  size_t number_end = digits_end(s, number_start);
  while (number_end + 1 < s.size() && s[number_end] == '.' && is_digit(s[number_end + 1])) {
    number_end = digits_end(s, number_end + 1);
  }
  found.number.number = std::string(s.substr(number_start, number_end - number_start));
  found.end = number_end;

  size_t dash = spaces_end(s, number_end);
  if (dash < s.size() && s[dash] == '-') {
    const size_t year_start = spaces_end(s, dash + 1);
    const size_t year_end = digits_end(s, year_start);
    if (year_end - year_start == 4 || year_end - year_start == 2) {
      int year = 0;
      for (size_t k = year_start; k < year_end; ++k) year = year * 10 + (s[k] - '0');
      found.number.year = year_end - year_start == 2 ? 1900 + year : year;
      found.end = year_end;
    }
  }
  return found;
}

// Calls `take` with every number of the folded text in order, until it returns false.
template <typename Take>
void for_each_number(std::string_view s, Take take) {
  size_t count = 0;
  size_t i = 0;
  while (i < s.size() && count < kMaxNumbersPerTitle) {
    if (may_start_code(s, i)) {
      if (std::optional<Found> found = number_at(s, i)) {
        ++count;
        if (!take(std::move(found->number))) return;
        i = found->end;
        continue;
      }
    }
    ++i;
  }
}

// Editions in order: a number without a year is the oldest.
int edition(const std::optional<int>& year) { return year.value_or(-1); }

}  // namespace

std::string StandardNumber::normalised() const {
  std::string text = search_keyword();
  if (year) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "-%04d", *year);
    text += digits;
  }
  return text;
}

std::string StandardNumber::search_keyword() const { return code + " " + number; }

bool same_standard(const StandardNumber& a, const StandardNumber& b) {
  return a.code == b.code && a.number == b.number;
}

std::optional<StandardNumber> parse_standard_number(std::string_view text) {
  if (text.size() > kMaxTitleScanBytes) return std::nullopt;
  const std::string s = folded(text);
  const size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return std::nullopt;
  const size_t last = s.find_last_not_of(' ') + 1;
  const std::string_view trimmed = std::string_view(s).substr(first, last - first);
  if (!is_letter(trimmed[0])) return std::nullopt;
  std::optional<Found> found = number_at(trimmed, 0);
  if (!found || found->end != trimmed.size()) return std::nullopt;
  return std::move(found->number);
}

std::vector<StandardNumber> standard_numbers_in(std::string_view title) {
  std::vector<StandardNumber> numbers;
  for_each_number(folded(title), [&](StandardNumber&& number) {
    numbers.push_back(std::move(number));
    return true;
  });
  return numbers;
}

std::optional<StandardNumber> title_number(std::string_view title) {
  std::optional<StandardNumber> first;
  for_each_number(folded(title), [&](StandardNumber&& number) {
    first = std::move(number);
    return false;
  });
  return first;
}

std::string normalised_title_number(std::string_view title) {
  const std::optional<StandardNumber> number = title_number(title);
  return number ? number->normalised() : std::string();
}

TitleMatches matching_titles(const StandardNumber& wanted, std::span<const std::string> titles) {
  struct Candidate {
    size_t index;
    int edition;
  };
  std::vector<Candidate> candidates;
  for (size_t index = 0; index < titles.size(); ++index) {
    // A title is about its first number; "代替 GB 8-2019" or "参照 …" later on never makes it a
    // match for the number it names.
    const std::optional<StandardNumber> about = title_number(titles[index]);
    if (!about || !same_standard(*about, wanted)) continue;
    if (wanted.year && about->year != wanted.year) continue;
    candidates.push_back({index, edition(about->year)});
  }
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.edition > b.edition; });
  TitleMatches matches;
  matches.tied = candidates.size() >= 2 && candidates[0].edition == candidates[1].edition;
  for (const Candidate& candidate : candidates) matches.indices.push_back(candidate.index);
  return matches;
}

}  // namespace tolvaren
