#include "tools/cli/site_link.h"

namespace tolvaren::cli {

namespace {

std::string_view trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char a = text[i], b = prefix[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a + 32);
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b + 32);
    if (a != b) return false;
  }
  return true;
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

std::optional<std::string> detail_page_address(std::string_view link, std::string_view site_host) {
  if (starts_with_ignoring_case(link, "http://")) link.remove_prefix(7);
  // The host must be followed by the path: "host.evil", "host@evil" or "host:1" are others.
  if (site_host.empty() || !starts_with_ignoring_case(link, site_host)) return std::nullopt;
  if (link.size() == site_host.size() || link[site_host.size()] != '/') return std::nullopt;
  return "http://" + std::string(link);
}

}  // namespace tolvaren::cli
