// The index as text: rows written and read back, and the time stamp. The file side (locking,
// appending, checking the folder) is in folder_index_file.cpp.
#include "download/folder_index.h"

#include <charconv>
#include <cstdio>

#include "download/file_name.h"
#include "download/local_time_offset.h"
#include "text/ascii_case.h"
#include "text/utf8.h"

namespace tolvaren {

namespace {

using namespace std::chrono;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kHeader = "编号,标题,链接,下载地址,文件名,字节数,SHA-256,保存时间,代替它的版本";
constexpr std::string_view kEarlierHeader = "编号,标题,链接,下载地址,文件名,字节数,SHA-256,保存时间(UTC)";
constexpr std::string_view kRowEnd = "\r\n";
constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";
constexpr size_t kFieldCount = 9;
constexpr size_t kEarlierFieldCount = 8;
constexpr size_t kMaxFileNameBytes = 255;
constexpr size_t kDigestLength = 64;
// A text starting with one of these gets a leading apostrophe (the apostrophe itself is in the set
// so that the reader can strip exactly one apostrophe from every text).
constexpr std::string_view kDefusedStarts = "=+-@\t'";

bool is_control(unsigned char byte) { return (byte < 0x20 && byte != '\t') || byte == 0x7F; }



bool has_control(std::string_view text) {
  for (const char c : text) {
    if (is_control(static_cast<unsigned char>(c))) return true;
  }
  return false;
}

// `text` without control bytes, each byte of invalid UTF-8 as U+FFFD.
std::string cleaned(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) {
    const size_t length = utf8_sequence_length(text, pos);
    if (length == 0) {
      out += kReplacementCharacter;
      ++pos;
      continue;
    }
    if (length > 1 || !is_control(static_cast<unsigned char>(text[pos]))) out += text.substr(pos, length);
    pos += length;
  }
  return out;
}

// A clean text as a CSV field: defused, then quoted when it holds a comma or a quote.
std::string csv_field(std::string_view text) {
  std::string value;
  if (!text.empty() && kDefusedStarts.find(text.front()) != std::string_view::npos) value = "'";
  value += text;
  if (value.find_first_of(",\"\r\n") == std::string::npos) return value;
  std::string quoted = "\"";
  for (const char c : value) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

std::string undefused(std::string field) {
  if (!field.empty() && field.front() == '\'') field.erase(0, 1);
  return field;
}

bool is_digest(std::string_view text) {
  if (text.size() != kDigestLength) return false;
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// Plain decimal digits (no sign, no spaces) up to `max`.
std::optional<uint64_t> parse_count(std::string_view text, uint64_t max) {
  if (text.empty()) return std::nullopt;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value > max) return std::nullopt;
  return value;
}

// The fields of one line as RFC 4180 reads them; a quoted field may not span lines here, since the
// writer never puts a line end into a field.
std::optional<IndexProblemKind> split_fields(std::string_view line, size_t count,
                                            std::vector<std::string>& fields) {
  size_t pos = 0;
  for (;;) {
    if (fields.size() == count) return IndexProblemKind::wrong_field_count;
    std::string field;
    if (pos < line.size() && line[pos] == '"') {
      ++pos;
      for (;;) {
        const size_t quote = line.find('"', pos);
        if (quote == std::string_view::npos) return IndexProblemKind::bad_quoting;
        field += line.substr(pos, quote - pos);
        pos = quote + 1;
        if (pos < line.size() && line[pos] == '"') {
          field += '"';
          ++pos;
          continue;
        }
        break;
      }
      if (pos < line.size() && line[pos] != ',') return IndexProblemKind::bad_quoting;
    } else {
      const std::string_view bare = line.substr(pos, line.find(',', pos) - pos);
      if (bare.find('"') != std::string_view::npos) return IndexProblemKind::bad_quoting;
      field = bare;
      pos += bare.size();
    }
    fields.push_back(std::move(field));
    if (pos >= line.size()) break;
    ++pos;  // the comma
  }
  if (fields.size() != count) return IndexProblemKind::wrong_field_count;
  return std::nullopt;
}

// One row line (no line end) as a saved file, or what is wrong with it; `earlier` reads the
// earlier form.
std::optional<IndexProblemKind> parse_row(std::string_view line, bool earlier, SavedFile& file) {
  if (!is_valid_utf8(line)) return IndexProblemKind::bad_utf8;
  if (has_control(line)) return IndexProblemKind::bad_character;
  std::vector<std::string> fields;
  fields.reserve(kFieldCount);
  if (const auto problem = split_fields(line, earlier ? kEarlierFieldCount : kFieldCount, fields)) {
    return problem;
  }

  file.standard_number = undefused(std::move(fields[0]));
  file.title = undefused(std::move(fields[1]));
  file.link = undefused(std::move(fields[2]));
  file.address = undefused(std::move(fields[3]));
  file.file_name = undefused(std::move(fields[4]));
  if (!is_indexable_file_name(file.file_name)) return IndexProblemKind::bad_file_name;
  const std::optional<uint64_t> bytes = parse_count(fields[5], INT64_MAX);
  if (!bytes) return IndexProblemKind::bad_size;
  file.bytes = *bytes;
  if (!is_digest(fields[6])) return IndexProblemKind::bad_digest;
  file.sha256 = std::move(fields[6]);
  if (earlier) {
    const std::optional<sys_seconds> saved_at = parse_utc_time(fields[7]);
    if (!saved_at) return IndexProblemKind::bad_time;
    file.saved_at = to_local_time(*saved_at);
    if (format_local_time(file.saved_at).empty()) return IndexProblemKind::bad_time;
    return std::nullopt;
  }
  const std::optional<local_seconds> saved_at = parse_local_time(fields[7]);
  if (!saved_at) return IndexProblemKind::bad_time;
  file.saved_at = *saved_at;
  file.replaced_by = undefused(std::move(fields[8]));
  return std::nullopt;
}

// Calls `each(line_number, line)` for every line of `content` after the byte-order mark, line
// ends taken off; a last line without a line end is passed with `cut` true.
template <typename Each>
void each_line(std::string_view content, Each each) {
  if (content.starts_with(kByteOrderMark)) content.remove_prefix(kByteOrderMark.size());
  for (size_t line_number = 1; !content.empty(); ++line_number) {
    const size_t end = content.find('\n');
    const bool cut = end == std::string_view::npos;
    std::string_view line = content.substr(0, end);
    content.remove_prefix(cut ? content.size() : end + 1);
    if (!cut && line.ends_with('\r')) line.remove_suffix(1);
    if (!each(line_number, line, cut)) break;
  }
}

// The date and time of `text` in `form` ('d' a digit, anything else itself); nullopt unless a
// real date with hours below 24.
std::optional<local_seconds> parse_date_time(std::string_view text, std::string_view form) {
  if (text.size() != form.size()) return std::nullopt;
  for (size_t i = 0; i < form.size(); ++i) {
    const bool ok = form[i] == 'd' ? (text[i] >= '0' && text[i] <= '9') : text[i] == form[i];
    if (!ok) return std::nullopt;
  }
  const auto number = [&](size_t pos, size_t length) {
    int value = 0;
    for (size_t i = pos; i < pos + length; ++i) value = value * 10 + (text[i] - '0');
    return value;
  };
  const year_month_day date(year(number(0, 4)), month(static_cast<unsigned>(number(5, 2))),
                            day(static_cast<unsigned>(number(8, 2))));
  const int hour = number(11, 2);
  const int minute = number(14, 2);
  const int second = number(17, 2);
  if (!date.ok() || hour > 23 || minute > 59 || second > 59) return std::nullopt;
  return local_days(date) + hours(hour) + minutes(minute) + seconds(second);
}

// Adds problems up to the cap, then one too_many_problems.
void add_problem(FolderIndex& index, size_t line, IndexProblemKind kind) {
  if (index.problems.size() < kMaxFolderIndexProblems) {
    index.problems.push_back({line, kind, 0});
  } else if (index.problems.size() == kMaxFolderIndexProblems) {
    index.problems.push_back({line, IndexProblemKind::too_many_problems, 0});
  }
}

}  // namespace

std::string_view index_problem_name(IndexProblemKind kind) {
  switch (kind) {
    case IndexProblemKind::not_plain_file: return "not_plain_file";
    case IndexProblemKind::unreadable: return "unreadable";
    case IndexProblemKind::too_large: return "too_large";
    case IndexProblemKind::too_many_rows: return "too_many_rows";
    case IndexProblemKind::too_many_problems: return "too_many_problems";
    case IndexProblemKind::bad_header: return "bad_header";
    case IndexProblemKind::cut_line: return "cut_line";
    case IndexProblemKind::bad_utf8: return "bad_utf8";
    case IndexProblemKind::bad_character: return "bad_character";
    case IndexProblemKind::bad_quoting: return "bad_quoting";
    case IndexProblemKind::wrong_field_count: return "wrong_field_count";
    case IndexProblemKind::bad_size: return "bad_size";
    case IndexProblemKind::bad_digest: return "bad_digest";
    case IndexProblemKind::bad_time: return "bad_time";
    case IndexProblemKind::bad_file_name: return "bad_file_name";
  }
  return "unknown";
}

std::string_view link_key(std::string_view link) {
  for (const std::string_view scheme : {"http://", "https://"}) {
    if (starts_with_ignoring_case(link, scheme)) return link.substr(scheme.size());
  }
  return link;
}

std::string format_local_time(local_seconds time) {
  static constexpr local_seconds kFirst = local_days(year(0) / January / 1);
  static constexpr local_seconds kLast = local_days(year(9999) / December / 31) + seconds(86'399);
  if (time < kFirst || time > kLast) return {};
  const local_days day = floor<days>(time);
  const year_month_day date(day);
  const auto second_of_day = static_cast<int>((time - day).count());
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), second_of_day / 3600,
                second_of_day / 60 % 60, second_of_day % 60);
  return text;
}

std::optional<local_seconds> parse_local_time(std::string_view text) {
  return parse_date_time(text, "dddd-dd-dd dd:dd:dd");
}

std::optional<sys_seconds> parse_utc_time(std::string_view text) {
  const std::optional<local_seconds> time = parse_date_time(text, "dddd-dd-ddTdd:dd:ddZ");
  if (!time) return std::nullopt;
  return sys_seconds(time->time_since_epoch());
}

local_seconds to_local_time(sys_seconds time) {
  // Straight to time_t: the clock's nanoseconds cannot hold a year such as 1013 from a hostile index.
  const std::optional<seconds> offset = local_time_offset(static_cast<std::time_t>(time.time_since_epoch().count()));
  return local_seconds(time.time_since_epoch()) + offset.value_or(seconds(0));
}

namespace {

// The program's own files in a folder ("tolvaren-index.csv" in any case, the lock, the record
// of a change in progress and temporary files, all ".tolvaren-..."), which no row may name.
bool is_own_file_name(std::string_view name) {
  return equals_ignoring_case(name, kFolderIndexName) || starts_with_ignoring_case(name, ".tolvaren-");
}

// A name that stays in the folder on every platform: no separator of either kind, no drive or
// stream colon ("C:x", "a.pdf:s"), no Windows device ("NUL.pdf") and no trailing dot or space,
// which Windows drops and so would name another file.
bool is_bare_file_name(std::string_view name) {
  constexpr std::string_view kSeparators("/\\:\0", 4);
  return !name.empty() && name.size() <= kMaxFileNameBytes && name.find_first_of(kSeparators) == std::string_view::npos &&
         name.back() != '.' && name.back() != ' ' && !is_own_file_name(name) && !is_windows_device_name(name);
}

// "已被代替/" before a replaced file's bare name.
std::string replaced_prefix() { return std::string(kReplacedFolderName) + "/"; }

}  // namespace

bool is_indexable_file_name(std::string_view name) {
  const std::string prefix = replaced_prefix();
  if (name.starts_with(prefix)) name.remove_prefix(prefix.size());
  return is_bare_file_name(name);
}

std::string_view bare_file_name(std::string_view recorded) {
  const std::string prefix = replaced_prefix();
  if (recorded.starts_with(prefix)) recorded.remove_prefix(prefix.size());
  return recorded;
}

std::optional<std::string> format_index_row(const SavedFile& file) {
  // The name must stay the file's name exactly, so it is refused rather than cleaned.
  if (!is_indexable_file_name(file.file_name) || has_control(file.file_name) ||
      !is_valid_utf8(file.file_name) || !is_digest(file.sha256) || file.bytes > INT64_MAX) {
    return std::nullopt;
  }
  const std::string saved_at = format_local_time(file.saved_at);
  if (saved_at.empty()) return std::nullopt;
  std::string row = csv_field(cleaned(file.standard_number));
  for (const std::string_view text : {std::string_view(file.title), std::string_view(file.link),
                                      std::string_view(file.address)}) {
    row += ',';
    row += csv_field(cleaned(text));
  }
  row += ',';
  row += csv_field(file.file_name);
  row += ',';
  row += std::to_string(file.bytes);
  row += ',';
  row += file.sha256;
  row += ',';
  row += saved_at;
  row += ',';
  row += csv_field(cleaned(file.replaced_by));
  row += kRowEnd;
  return row;
}

std::optional<std::string> index_addition(std::optional<char> last_byte, const SavedFile& file) {
  std::optional<std::string> row = format_index_row(file);
  if (!row) return std::nullopt;
  std::string addition;
  if (!last_byte) {
    addition += kByteOrderMark;
    addition += kHeader;
    addition += kRowEnd;
  } else if (*last_byte == '\r') {
    addition += '\n';
  } else if (*last_byte != '\n') {
    addition += kRowEnd;
  }
  return addition + *row;
}

FolderIndex parse_folder_index(std::string_view content) {
  FolderIndex index;
  each_line(content, [&](size_t line_number, std::string_view line, bool cut) {
    if (cut) {
      add_problem(index, line_number, IndexProblemKind::cut_line);
      return false;
    }
    if (line_number == 1) {
      index.earlier_form = line == kEarlierHeader;
      if (line != kHeader && !index.earlier_form) add_problem(index, line_number, IndexProblemKind::bad_header);
      return true;
    }
    if (line.empty()) return true;
    if (index.files.size() == kMaxFolderIndexRows) {
      add_problem(index, line_number, IndexProblemKind::too_many_rows);
      return false;
    }
    SavedFile file;
    if (const auto problem = parse_row(line, index.earlier_form, file)) {
      add_problem(index, line_number, *problem);
    } else {
      index.files.push_back(std::move(file));
    }
    return true;
  });
  return index;
}

std::vector<std::string> unread_index_lines(std::string_view content) {
  std::vector<std::string> lines;
  bool earlier = false;
  each_line(content, [&](size_t line_number, std::string_view line, bool cut) {
    if (line_number == 1 && !cut) {
      earlier = line == kEarlierHeader;
      if (line != kHeader && !earlier && !line.empty()) lines.emplace_back(line);
      return true;
    }
    // A cut line is never read as a row, however good it looks.
    SavedFile file;
    if (cut || (!line.empty() && parse_row(line, earlier, file))) lines.emplace_back(line);
    return true;
  });
  return lines;
}

std::optional<std::string> format_folder_index(const std::vector<SavedFile>& rows,
                                               const std::vector<std::string>& kept_lines) {
  std::string index(kByteOrderMark);
  index += kHeader;
  index += kRowEnd;
  for (const SavedFile& row : rows) {
    const std::optional<std::string> line = format_index_row(row);
    if (!line) return std::nullopt;
    index += *line;
  }
  for (const std::string& line : kept_lines) {
    index += line;
    index += kRowEnd;
  }
  return index;
}

}  // namespace tolvaren
