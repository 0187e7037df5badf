#include "cli/site_link.h"


namespace tolvaren::cli {

namespace {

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
  if (content.empty() || content.front() == '#') return std::nullopt;
  LinkItem item;
  const size_t tab = line.rfind('\t');
  if (tab == std::string_view::npos) {
    item.link = std::string(content);
    return item;
  }
  item.link = std::string(trim(line.substr(tab + 1)));
  const std::string_view title = trim(line.substr(0, tab));
  if (!title.empty()) item.title = std::string(title);
  if (item.link.empty()) return std::nullopt;
  return item;
}

}  // namespace tolvaren::cli
