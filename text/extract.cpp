// text_between, header_value, text_before: cutting a piece out of a Text by markers.
#include "text/extract.h"

namespace tolvaren {

namespace {

// "#引号" in GBK; a marker can name a double quote this way.
const Text kQuotePlaceholder("\x23\xD2\xFD\xBA\xC5");

Text with_quotes(const Text& marker) {
  return replace_text(marker, kQuotePlaceholder, Text("\""), 1, -1, true);
}

}  // namespace

Text text_between(const Text& text, const Text& left, const Text& right, position start,
                  bool case_sensitive) {
  const Text left_marker = with_quotes(left);
  const Text right_marker = with_quotes(right);
  const bool fold = !case_sensitive;
  const position found_left = find_text(text, left_marker, start, fold);
  if (found_left == kNotFound) return Text("");
  const position after_left = found_left + text_len(left_marker);
  // The right marker is searched after the left one, so the two never share bytes.
  const position found_right = find_text(text, right_marker, after_left, fold);
  if (found_right == kNotFound) return Text("");
  return text_mid(text, after_left, found_right - after_left);
}

Text header_value(const Text& line) {
  const position colon = find_text(line, Text(":"));
  if (colon == kNotFound) return Text("");
  return trim_spaces(text_right(line, text_len(line) - colon));
}

Text text_before(const Text& text, const Text& marker, position start, bool case_insensitive) {
  const position found = find_text(text, marker, start < 1 ? 1 : start, case_insensitive);
  if (found == kNotFound) return Text("");
  return text_left(text, found - 1);
}

}  // namespace tolvaren
