/*
 * Builds the catalogue that `list` prints. Each latest index row gets its normalised standard
 * number, is kept only if its folded number and title hold every search word, and gets a state:
 * replaced, missing or saved. The rows are then stable-sorted with numbered rows first.
 * search_folded is applied on both sides of the match, to the row text here and to each word
 * inside holds_every_word, so letter case and full-width forms compare alike.
 */
#include "collection/catalogue_rows.h"


#include <algorithm>

#include "collection/held_standards.h"
#include "files/file_system.h"
#include "text/utf8.h"

namespace tolvaren {

namespace {

// The code point of the UTF-8 sequence of `length` bytes at `at`.
char32_t code_point(std::string_view text, size_t at, size_t length) {
  // Masks off the lead byte's length marker; code_point is only reached for multi-byte sequences,
  // so index 0 goes unused.
  static constexpr unsigned char kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  char32_t c = static_cast<unsigned char>(text[at]) & kLeadMask[length];
  // Each continuation byte adds six bits: E4 B8 AD gives 0x4, then 0x138, then 0x4E2D.
  for (size_t i = 1; i < length; ++i) c = (c << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
  return c;
}

std::string without_spaces(std::string text) {
  std::erase(text, ' ');
  return text;
}

// A word matches as it is, or with the spaces left out on both sides: "GB50016" finds
// "GB 50016-2006", as the numbers are typed either way.
bool holds_every_word(const std::string& haystack, const std::vector<std::string>& words) {
  // The haystack is compacted once per call, not once per word.
  const std::string compact = without_spaces(haystack);
  return std::all_of(words.begin(), words.end(), [&](const std::string& word) {
    const std::string folded = search_folded(word);
    // In the second test both sides lose their spaces, so "GB 50016" also finds a title written
    // "GB50016". An empty words list makes all_of true, so every row passes.
    return haystack.find(folded) != std::string::npos || compact.find(without_spaces(folded)) != std::string::npos;
  });
}

}  // namespace

std::string search_folded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    const size_t length = utf8_sequence_length(text, at);
    // Any byte not marked as the start of a multi-byte sequence is copied alone, with A-Z lowered.
    if (length <= 1) {
      const char c = text[at];
      out += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
      ++at;
      continue;
    }
    char32_t c = code_point(text, at, length);
    // Full-width ASCII forms sit 0xFEE0 above their ASCII characters: U+FF27 becomes 0x47 'G',
    // then 'g'.
    if (c >= 0xFF01 && c <= 0xFF5E) {
      c -= 0xFEE0;
      out += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
    } else if (c == 0x3000) {
      out += ' ';
    } else {
      // Every other character keeps its original bytes rather than a re-encoding of c.
      out += text.substr(at, length);
    }
    at += length;
  }
  return out;
}

std::vector<CatalogueRow> catalogue_rows(const FolderIndex& index, const std::filesystem::path& folder,
                                         const std::vector<std::string>& words) {
  // Keeps the parsed number beside the row, so the sort compares numbers and not the normalised
  // text.
  struct Sorted {
    CatalogueRow entry;
    std::optional<StandardNumber> number;
  };
  const std::vector<bool> latest = latest_row_flags(index);
  std::vector<Sorted> rows;
  for (size_t i = 0; i < index.files.size(); ++i) {
    if (!latest[i]) continue;
    const SavedFile& row = index.files[i];
    // The number starts blank and the state saved; a row without a parsed number keeps the blank
    // number and is matched by its title alone.
    Sorted sorted{{row, "", CatalogueState::saved}, row_number(row)};
    if (sorted.number) sorted.entry.number = sorted.number->normalised();
    // Number and title are joined by a newline, so a typed word cannot match across the two.
    if (!holds_every_word(search_folded(sorted.entry.number + "\n" + row.title), words)) continue;
    // Replaced takes precedence: a replaced row is never checked on disk.
    if (row.replaced()) {
      sorted.entry.state = CatalogueState::replaced;
    } else if (!is_plain_file_entry(folder / path_from_utf8(row.file_name))) {
      sorted.entry.state = CatalogueState::missing;
    }
    rows.push_back(std::move(sorted));
  }
  // stable_sort keeps index order among rows that compare equal, such as two files of the same
  // edition.
  std::stable_sort(rows.begin(), rows.end(), [](const Sorted& a, const Sorted& b) {
    if (a.number && b.number) return number_before(*a.number, *b.number);
    // Exactly one of the two has a number, and that one goes first.
    if (a.number || b.number) return a.number.has_value();
    return a.entry.row.title < b.entry.row.title;
  });
  std::vector<CatalogueRow> out;
  out.reserve(rows.size());
  for (Sorted& sorted : rows) out.push_back(std::move(sorted.entry));
  return out;
}

}  // namespace tolvaren
