// Cookie merging. A set of the names already in the result stands in for a scan of the result
// list per old entry; the output order is the same.
#include "http/cookies.h"

#include <string>
#include <unordered_set>

namespace tolvaren {

Text merge_cookies(Text& cookies, Text& new_cookies) {
  cookies = remove_spaces(cookies);
  new_cookies = remove_spaces(new_cookies);
  const TextArray old_entries = split_text(cookies, ";");
  TextArray merged = split_text(new_cookies, ";");

  std::unordered_set<std::string> names;
  for (int32_t i = 1; i <= array_count(merged); ++i) names.insert(cookie_name(merged[i]).bytes());
  for (int32_t i = 1; i <= array_count(old_entries); ++i) {
    // Inserting the name also drops a later old entry of the same name.
    if (names.insert(cookie_name(old_entries[i]).bytes()).second) {
      array_append(merged, old_entries[i]);
    }
  }

  std::string joined;
  for (int32_t i = 1; i <= array_count(merged); ++i) {
    const Text& entry = merged[i];
    if (text_right(entry, 8) == Text("=deleted")) continue;
    joined.append(entry.bytes()).append("; ");
  }
  // Drops the "; " after the last entry; an empty result stays empty.
  if (joined.size() >= 2) joined.resize(joined.size() - 2);
  cookies = Text(std::move(joined));
  return to_text(cookies);
}

Text cookie_name(const Text& entry) {
  const position equals = find_text(entry, "=");
  return trim_spaces(equals == kNotFound ? entry : text_left(entry, equals - 1));
}

bool cookie_listed(const TextArray& entries, const Text& name) {
  const int32_t count = array_count(entries);
  for (int32_t i = 1; i <= count; ++i) {
    if (text_compare(cookie_name(entries[i]), name) == 0) return true;
  }
  return false;
}

}  // namespace tolvaren
