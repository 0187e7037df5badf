#include "site/number_list.h"

#include <algorithm>
#include <optional>
#include <unordered_set>

#include "text/trim.h"

namespace tolvaren {

NumberList parse_number_list(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  NumberList list;
  std::unordered_set<std::string> listed;  // normalised
  size_t line_number = 0;
  while (!text.empty()) {
    const size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = trim_blanks(text.substr(0, end));
    text.remove_prefix(std::min(end + 1, text.size()));
    ++line_number;
    if (line.empty() || line.front() == '#') continue;
    const std::optional<StandardNumber> number = parse_standard_number(line);
    if (!number) {
      list.bad_line = line_number;
      list.bad_text = std::string(line);
      return list;
    }
    if (!listed.insert(number->normalised()).second) continue;
    if (list.numbers.size() == kMaxListedNumbers) {
      list.too_many = true;
      return list;
    }
    list.numbers.push_back(*number);
  }
  return list;
}

}  // namespace tolvaren
