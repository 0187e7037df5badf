#include "site/number_list.h"

#include <optional>
#include <string>
#include <unordered_set>

#include "text/text_file.h"
#include "text/trim.h"

namespace tolvaren {

namespace {

bool is_cell_end(std::string_view text, size_t i) {
  return i == text.size() || text[i] == ',' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n';
}

// The closing quote of the quoted cell that opens at `open`, where a doubled quote stands for
// one; npos unless the cell ends right after it (a separator, a line end, the end), as a
// spreadsheet writes it. A quote that does not close so is a character of its line.
size_t quoted_cell_close(std::string_view text, size_t open) {
  for (size_t i = open + 1; i < text.size(); ++i) {
    if (text[i] != '"') continue;
    if (i + 1 < text.size() && text[i + 1] == '"') {
      ++i;
      continue;
    }
    return is_cell_end(text, i + 1) ? i : std::string_view::npos;
  }
  return std::string_view::npos;
}

// One record of a list: its cells, split at commas and tabs as a CSV or a tab-separated file
// is, a quoted cell running over line ends; a plain line is a record of one or a few cells.
struct Record {
  std::vector<std::string> cells;
  size_t lines = 0;  // the line ends it took in
};

// Reads the record at the front of `text` and removes it; a line ends with LF, CR LF or a lone
// CR (an old Mac editor's).
Record take_record(std::string_view& text) {
  Record record;
  std::string cell;
  size_t i = 0;
  while (true) {
    if (i < text.size() && text[i] == '"' && cell.empty()) {
      if (const size_t close = quoted_cell_close(text, i); close != std::string_view::npos) {
        for (size_t j = i + 1; j < close; ++j) {
          if (text[j] == '\n' || (text[j] == '\r' && (j + 1 == close || text[j + 1] != '\n'))) ++record.lines;
          cell += text[j];
          if (text[j] == '"') ++j;  // the second of a doubled quote
        }
        i = close + 1;
        continue;
      }
    }
    if (i == text.size() || text[i] == '\r' || text[i] == '\n') {
      record.cells.push_back(std::move(cell));
      if (i < text.size()) {
        ++record.lines;
        i += text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
      }
      text.remove_prefix(i);
      return record;
    }
    if (text[i] == ',' || text[i] == '\t') {
      record.cells.push_back(std::move(cell));
      cell.clear();
    } else {
      cell += text[i];
    }
    ++i;
  }
}

// True when `whole` is `part` with more of it: the front of its code, its part or its year
// ("T 1234" -> "DB11/T 1234", "GB 50016" -> "GB 50016-2014").
bool extends(const StandardNumber& whole, const StandardNumber& part) {
  const std::string w = whole.normalised();
  const std::string p = part.normalised();
  if (w.size() <= p.size()) return false;
  for (size_t at = w.find(p); at != std::string::npos; at = w.find(p, at + 1)) {
    const size_t end = at + p.size();
    if ((at == 0 || w[at - 1] == '/') && (end == w.size() || w[end] == '-' || w[end] == '.')) return true;
  }
  return false;
}

// The record's number: a cell that is a standard number and nothing else (the number column),
// else the first number in its cells, in order (a number with its title on one line). A tab
// typed inside a number ("GB\t50016-2014", "GB 50016\t-2014") splits it into cells: then the
// cells read as one line give it whole.
std::optional<StandardNumber> record_number(const Record& record) {
  std::optional<StandardNumber> number;
  for (const std::string& cell : record.cells) {
    if ((number = parse_standard_number(trim_blanks(cell)))) break;
  }
  for (auto cell = record.cells.begin(); !number && cell != record.cells.end(); ++cell) {
    number = title_number(*cell);
  }
  if (record.cells.size() < 2) return number;
  std::string line;
  for (const std::string& cell : record.cells) {
    if (!line.empty()) line += ' ';
    line += cell;
  }
  std::optional<StandardNumber> whole = title_number(line);
  if (!number || (whole && extends(*whole, *number))) return whole;
  return number;
}

bool is_blank_or_comment(const Record& record) {
  const std::string_view first = trim_blanks(record.cells.front());
  return (record.cells.size() == 1 && first.empty()) || first.starts_with('#');
}

}  // namespace

NumberList parse_number_list(std::string_view bytes) {
  const std::string utf8 = text_file_to_utf8(bytes);
  std::string_view text = utf8;
  NumberList list;
  std::unordered_set<std::string> listed;  // normalised
  size_t line_number = 1;
  while (!text.empty()) {
    const size_t first_line = line_number;
    const Record record = take_record(text);
    line_number += record.lines;
    if (is_blank_or_comment(record)) continue;
    const std::optional<StandardNumber> number = record_number(record);
    if (!number) {
      if (list.skipped_lines.size() < kMaxNamedSkippedLines) list.skipped_lines.push_back(first_line);
      ++list.skipped;
      continue;
    }
    if (!listed.insert(number->normalised()).second) continue;
    if (list.numbers.size() == kMaxListedNumbers) {
      list.too_many = true;
      return list;
    }
    list.numbers.push_back(*number);
  }
  return list;
}

}  // namespace tolvaren
