/*
 * Turns a line of the link list into a link item, and a link into the site's detail-page address.
 * parse_link_line drops line endings and blanks, skips empty and "#" lines, and splits an optional
 * title from the link at the last tab. detail_page_address hands the link, converted to GBK, to
 * detail_page_url with the site host, and returns the address converted back to UTF-8. An empty
 * address from detail_page_url means there is no address.
 */
#include "tools/cli/site_link.h"

#include "app/detail_page_url.h"
#include "text/charset.h"

namespace tolvaren::cli {

namespace {

// Only spaces, tabs, CR and LF count as blank here; other whitespace stays in the text.
std::string_view trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

std::optional<LinkItem> parse_link_line(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  const std::string_view content = trim(line);
  // A line of blanks, or one whose first non-blank character is "#", is a comment and yields no
  // item.
  if (content.empty() || content.front() == '#') return std::nullopt;
  LinkItem item;
  // The last tab splits the line, so a title may hold tabs itself: "A\tB\tlink" gives title "A\tB"
  // and link "link".
  const size_t tab = line.rfind('\t');
  if (tab == std::string_view::npos) {
    item.link = std::string(content);
    return item;
  }
  item.link = std::string(trim(line.substr(tab + 1)));
  const std::string_view title = trim(line.substr(0, tab));
  if (!title.empty()) item.title = std::string(title);
  // A tab with nothing after it ("title\t") leaves no link, and the line yields nothing.
  if (item.link.empty()) return std::nullopt;
  return item;
}

std::optional<std::string> detail_page_address(std::string_view link, std::string_view site_host) {
  // The window's rule: the request goes to the site host with the link's path, or nowhere.
  const Text url = detail_page_url(utf8_to_gbk(link), Text(std::string(site_host)));
  if (url.empty()) return std::nullopt;
  return gbk_to_utf8(url.view());
}

}  // namespace tolvaren::cli
