#include "text/web_page_title.h"

#include <algorithm>
#include <string>

#include "text/ascii_case.h"
#include "text/charset.h"
#include "text/utf8.h"

namespace tolvaren {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

size_t find_ignoring_case(std::string_view text, std::string_view word, size_t from) {
  for (size_t i = from; i + word.size() <= text.size(); ++i) {
    if (starts_with_ignoring_case(text.substr(i), word)) return i;
  }
  return std::string_view::npos;
}

// The bytes between <title ...> and </title>; empty when either tag is missing.
std::string_view title_element_text(std::string_view head) {
  constexpr std::string_view kOpen = "<title";
  size_t from = 0;
  for (;;) {
    const size_t tag = find_ignoring_case(head, kOpen, from);
    if (tag == std::string_view::npos) return {};
    from = tag + kOpen.size();
    if (from >= head.size()) return {};
    const char after = head[from];
    if (after == '>' || after == '/' || is_blank(after)) break;  // not "<titlebar>"
  }
  const size_t open_end = head.find('>', from);
  if (open_end == std::string_view::npos) return {};
  const size_t close = find_ignoring_case(head, "</title", open_end + 1);
  if (close == std::string_view::npos) return {};
  return head.substr(open_end + 1, close - open_end - 1);
}

int digit_value(char c, bool hex) {
  if (c >= '0' && c <= '9') return c - '0';
  if (hex && c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (hex && c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes the character reference at text[0] == '&' onto `out`; the bytes it took, or 0 when
// it is none this program knows (the '&' then stands for itself).
size_t decode_reference(std::string_view text, std::string& out) {
  struct Named {
    std::string_view name;
    char32_t code;
  };
  static constexpr Named kNamed[] = {{"&amp;", '&'},  {"&lt;", '<'},    {"&gt;", '>'},
                                     {"&quot;", '"'}, {"&apos;", '\''}, {"&nbsp;", 0xA0}};
  for (const Named& named : kNamed) {
    if (text.starts_with(named.name)) {
      append_utf8(out, named.code);
      return named.name.size();
    }
  }
  if (!text.starts_with("&#")) return 0;
  size_t i = 2;
  const bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
  if (hex) ++i;
  const size_t first_digit = i;
  char32_t code = 0;
  for (int digit; i < text.size() && (digit = digit_value(text[i], hex)) >= 0; ++i) {
    // Once past U+10FFFF it stays just past, however many digits follow.
    code = std::min<char32_t>(code * (hex ? 16 : 10) + digit, 0x110000);
  }
  if (i == first_digit || i >= text.size() || text[i] != ';') return 0;
  append_utf8(out, code);
  return i + 1;
}

std::string decode_references(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (text[i] == '&') {
      if (const size_t taken = decode_reference(text.substr(i), out)) {
        i += taken;
        continue;
      }
    }
    out.push_back(text[i++]);
  }
  return out;
}

// UTF-8 `text` with control characters (C0, DEL, C1) dropped and each run of blanks (HTML's
// white space and the no-break space) made one space, none at either end.
std::string tidy_blanks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool blank_pending = false;
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    const bool no_break_space = c == 0xC2 && next == 0xA0;
    const bool c1_control = c == 0xC2 && next >= 0x80 && next <= 0x9F;
    if (is_blank(text[i]) || no_break_space) {
      blank_pending = true;
    } else if (c >= 0x20 && c != 0x7F && !c1_control) {
      if (blank_pending && !out.empty()) out.push_back(' ');
      blank_pending = false;
      out.push_back(text[i]);
    }
    i += no_break_space || c1_control ? 2 : 1;
  }
  return out;
}

}  // namespace

std::string web_page_title(std::string_view head) {
  std::string raw(title_element_text(head.substr(0, kWebPageHeadBytes)));
  if (!is_valid_utf8(raw)) {
    std::erase(raw, '\0');  // the GBK decoder stops at one
    raw = gbk_to_utf8(raw);
  }
  std::string title = tidy_blanks(decode_references(raw));
  if (title.size() > kMaxTitleBytes) {
    size_t cut = kMaxTitleBytes;
    while (cut > 0 && (static_cast<unsigned char>(title[cut]) & 0xC0) == 0x80) --cut;
    title.resize(cut);
    if (!title.empty() && title.back() == ' ') title.pop_back();
  }
  return title;
}

}  // namespace tolvaren
