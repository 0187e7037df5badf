/*
 * Reads a link-list line into a title and link, and writes an item back as a line that
 * parse_link_line reads as the same item.
 */
#include "cli/site_link.h"

#include "text/trim.h"

namespace tolvaren::cli {

std::optional<BatchItem> parse_link_line(std::string_view line) {
  // Trimmed before the split: a spreadsheet copies "TITLE<TAB>LINK<TAB>".
  const std::string_view content = trim_blanks(line);
  if (content.empty() || content.front() == '#') return std::nullopt;
  BatchItem item;
  // The last tab splits, so a title that contains tabs keeps them: "a\tb\th:1/x" gives title
  // "a\tb" and link "h:1/x".
  const size_t tab = content.rfind('\t');
  if (tab == std::string_view::npos) {
    item.link = std::string(content);
    return item;
  }
  item.link = std::string(trim_blanks(content.substr(tab + 1)));
  const std::string_view title = trim_blanks(content.substr(0, tab));
  if (!title.empty()) item.title = std::string(title);
  return item;
}

std::string link_line(const BatchItem& item) {
  std::string title = item.title;
  for (char& c : title) {
    // Tabs, CR and LF in a title would move the split or break the line when read back, so all
    // control characters become spaces.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  }
  const std::string_view trimmed = trim_blanks(title);
  // A title starting with '#' would turn the whole line into a comment, so only the link is
  // written.
  if (trimmed.empty() || trimmed.front() == '#') return item.link;
  return std::string(trimmed) + "\t" + item.link;
}

}  // namespace tolvaren::cli
