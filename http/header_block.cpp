/*
 * Scans a reply's header block line by line for one field's value, and walks a Content-Type
 * value's ";" parameters for its charset; both trim spaces and tabs with the local helper and
 * compare names ASCII case-blind, and the first match wins.
 */
#include "http/header_block.h"

#include "text/ascii_case.h"

namespace tolvaren {

namespace {

std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

std::string header_field(std::string_view block, std::string_view name) {
  size_t line_start = 0;
  while (line_start < block.size()) {
    size_t line_end = block.find('\n', line_start);
    if (line_end == std::string_view::npos) line_end = block.size();
    std::string_view line = block.substr(line_start, line_end - line_start);
    // Dropping the CR of a CR LF ending keeps it out of the returned value; a last line with no LF
    // runs to the end of the block.
    if (line.ends_with('\r')) line.remove_suffix(1);
    line_start = line_end + 1;
    const size_t colon = line.find(':');
    // Lines without a colon, such as a status line that has none, are never taken as fields.
    if (colon == std::string_view::npos) continue;
    if (equals_ignoring_case(trim_blanks(line.substr(0, colon)), name)) {
      return std::string(trim_blanks(line.substr(colon + 1)));
    }
  }
  return {};
}

std::string content_type_charset(std::string_view content_type) {
  size_t from = content_type.find(';');
  while (from != std::string_view::npos) {
    const size_t next = content_type.find(';', from + 1);
    // Each parameter runs from just after one ";" to before the next, so "text/html; x;
    // Charset=\"utf-8\"" skips x, which has no "=", and gives utf-8.
    std::string_view parameter = trim_blanks(content_type.substr(
        from + 1, next == std::string_view::npos ? std::string_view::npos : next - from - 1));
    from = next;
    const size_t equals = parameter.find('=');
    if (equals == std::string_view::npos) continue;
    if (!equals_ignoring_case(trim_blanks(parameter.substr(0, equals)), "charset")) continue;
    std::string_view value = trim_blanks(parameter.substr(equals + 1));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
    }
    return std::string(value);
  }
  return {};
}

}  // namespace tolvaren
