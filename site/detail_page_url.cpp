#include "site/detail_page_url.h"

#include <string_view>

namespace tolvaren {

namespace {

bool starts_with_ignoring_ascii_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(text[i]) != lower(prefix[i])) return false;
  }
  return true;
}

}  // namespace

Text detail_page_url(const Text& link_cell, const Text& site_host) {
  const std::string_view host = site_host.view();
  if (host.empty()) return Text("");
  std::string_view rest = link_cell.view();
  constexpr std::string_view kScheme = "http://";
  if (starts_with_ignoring_ascii_case(rest, kScheme)) rest.remove_prefix(kScheme.size());
  if (!starts_with_ignoring_ascii_case(rest, host)) return Text("");
  rest.remove_prefix(host.size());
  // Only a path keeps the request on the host: whatever else follows the host (a port, a user
  // part, more host labels) would change where the request goes.
  if (rest.empty() || rest.front() != '/') return Text("");
  return concat_text({kScheme, host, rest});
}

}  // namespace tolvaren
