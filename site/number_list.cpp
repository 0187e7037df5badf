#include "site/number_list.h"

#include <algorithm>
#include <optional>
#include <unordered_set>

#include "text/text_file.h"
#include "text/trim.h"

namespace tolvaren {

NumberList parse_number_list(std::string_view bytes) {
  const std::string utf8 = text_file_to_utf8(bytes);
  std::string_view text = utf8;
  NumberList list;
  std::unordered_set<std::string> listed;  // normalised
  size_t line_number = 0;
  while (!text.empty()) {
    const size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = trim_blanks(text.substr(0, end));
    text.remove_prefix(std::min(end + 1, text.size()));
    ++line_number;
    if (line.empty() || line.front() == '#') continue;
    const std::optional<StandardNumber> number = title_number(line);
    if (!number) {
      if (list.skipped_lines.size() < kMaxNamedSkippedLines) list.skipped_lines.push_back(line_number);
      ++list.skipped;
      continue;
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
