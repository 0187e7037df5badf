// The character-aware transforms: to_lower, trim_spaces, remove_spaces, replace_text.
#include <string>

#include "text/char_search.h"
#include "text/text.h"

namespace tolvaren {

namespace {

using char_search::char_width;
using char_search::is_lead_byte;

constexpr char kFullWidthSpaceByte = '\xA1';  // U+3000 is A1 A1

// Width of the space character at offset i (1 or 2), or 0 when none starts there.
size_t space_width(std::string_view text, size_t i) {
  if (text[i] == ' ') return 1;
  if (text[i] == kFullWidthSpaceByte && i + 1 < text.size() && text[i + 1] == kFullWidthSpaceByte) {
    return 2;
  }
  return 0;
}

}  // namespace

Text to_lower(const Text& text) {
  std::string out(text.view());
  for (size_t i = 0; i < out.size(); i += char_width(out, i)) {
    if (out[i] >= 'A' && out[i] <= 'Z') out[i] = static_cast<char>(out[i] + 0x20);
  }
  return Text(std::move(out));
}

Text trim_spaces(const Text& text) {
  // A cut lead byte at the end is dropped first, so it cannot hide a trailing run of spaces.
  const std::string_view in = text.view().substr(0, char_search::length_without_cut_lead(text.view()));
  const char* p = in.data();
  size_t begin = 0;
  while (begin < in.size()) {
    const size_t width = space_width(in, begin);
    if (width == 0) break;
    begin += width;
  }
  // Only the tail needs walking. A space consists of the bytes 20 and A1 only, so the trailing
  // run lies within the final stretch of such bytes; find a character start just before it by
  // the pairing of lead bytes (see char_search.h) instead of walking the whole text.
  size_t tail = in.size();
  while (tail > begin && (p[tail - 1] == ' ' || p[tail - 1] == kFullWidthSpaceByte)) --tail;
  const size_t known = char_search::high_run_start(p, begin, tail);
  size_t i = ((tail - known) & 1) == 0 ? tail : tail + 1;  // else tail is a trail byte
  size_t end = in.size();
  while (i < in.size()) {
    const size_t width = space_width(in, i);
    if (width == 0) {
      i += char_width(in, i);
      end = in.size();
    } else {
      if (end == in.size()) end = i;  // a run of spaces begins here
      i += width;
    }
  }
  return Text(in.substr(begin, end - begin));
}

Text remove_spaces(const Text& text) {
  const std::string_view whole = text.view().substr(0, char_search::length_without_cut_lead(text.view()));
  std::string out;
  out.reserve(whole.size());
  for (size_t i = 0; i < whole.size();) {
    const size_t space = space_width(whole, i);
    if (space != 0) {
      i += space;
      continue;
    }
    const size_t width = char_width(whole, i);
    out.append(whole, i, width);
    i += width;
  }
  return Text(std::move(out));
}

Text replace_text(const Text& text, const Text& sub, const Text& replacement, position start,
                  int32_t count, bool case_sensitive) {
  const std::string_view in = text.view();
  const std::string_view needle = sub.view();
  const size_t from = start < 1 ? 0 : static_cast<size_t>(start) - 1;
  if (in.empty() || needle.empty() || from >= in.size() || count == 0) return Text(in);

  std::string out;
  out.reserve(in.size());  // exact when nothing grows; otherwise amortised doubling
  out.append(in, 0, from);
  size_t done = from;  // bytes of `in` already handled; the walk treats it as a character start
  int64_t left = count < 0 ? -1 : count;
  while (left != 0) {
    const size_t hit = char_search::find_at_char_start(in, needle, done, !case_sensitive);
    if (hit == char_search::npos) break;
    out.append(in, done, hit - done);
    out.append(replacement.view());
    done = hit + needle.size();
    if (left > 0) --left;
  }
  out.append(in, done);
  return Text(std::move(out));
}

}  // namespace tolvaren
