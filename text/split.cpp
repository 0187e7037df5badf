// split_text, concat_text and the TextArray free functions.
#include <string>

#include "text/char_search.h"
#include "text/text.h"

namespace tolvaren {

TextArray split_text(const Text& text, const Text& delimiter, std::optional<int32_t> max_count) {
  TextArray pieces;
  const std::string_view in = text.view();
  const std::string_view delim = delimiter.view();
  const int64_t limit = !max_count ? -1 : (*max_count < 0 ? 0 : *max_count);
  if (in.empty() || limit == 0) return pieces;
  if (delim.empty()) {
    pieces.append(Text(in));
    return pieces;
  }
  size_t piece_start = 0;
  for (;;) {
    const size_t hit = char_search::find_at_char_start(in, delim, piece_start, false);
    if (hit == char_search::npos) break;
    pieces.append(Text(in.substr(piece_start, hit - piece_start)));
    piece_start = hit + delim.size();
    if (pieces.count() == limit) return pieces;  // the rest of the text is dropped
  }
  // A trailing delimiter leaves nothing here, so it adds no empty last element.
  if (piece_start < in.size()) pieces.append(Text(in.substr(piece_start)));
  return pieces;
}

Text concat_text(std::initializer_list<std::string_view> parts) {
  return Text(std::move(concat_bytes(parts).data()));
}

int32_t array_count(const TextArray& array) { return array.count(); }

void array_append(TextArray& array, const Text& text) { array.append(text); }

}  // namespace tolvaren
