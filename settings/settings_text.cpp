/*
 * Parses and edits settings text line by line. lines_of splits on '\n', and setting_of reads one
 * line as a key and a value. The two getters scan every line, so setting_in_text ends with the
 * last match and settings_in_text collects all of them. with_settings first finds each requested
 * key's last line. It then rebuilds the text, copying unrelated lines unchanged, and appends any
 * keys that were not found.
 */
#include "settings/settings_text.h"

#include <vector>

#include "text/trim.h"

namespace tolvaren {

namespace {

// A final '\n' yields no empty last line: "a\n\nb\n" gives "a", "", "b", and empty text gives no
// lines.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

struct Setting {
  std::string_view key;
  std::string_view value;
};

// The key and value of a "key=value" line; nullopt for a comment or a line without '='.
std::optional<Setting> setting_of(std::string_view line) {
  const std::string_view content = trim_blanks(line);
  if (content.empty() || content.front() == '#' || content.front() == ';') return std::nullopt;
  const size_t equals = content.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  // The split is at the first '=', so "k = a=b" gives key "k" and value "a=b".
  return Setting{trim_blanks(content.substr(0, equals)), trim_blanks(content.substr(equals + 1))};
}

}  // namespace

std::optional<std::string> setting_in_text(std::string_view text, std::string_view key) {
  std::optional<std::string> value;
  for (std::string_view line : lines_of(text)) {
    if (const auto setting = setting_of(line); setting && setting->key == key) {
      // Later matches overwrite earlier ones, so the last line wins.
      value = std::string(setting->value);
    }
  }
  return value;
}

std::vector<std::string> settings_in_text(std::string_view text, std::string_view key) {
  std::vector<std::string> values;
  for (std::string_view line : lines_of(text)) {
    if (const auto setting = setting_of(line); setting && setting->key == key) {
      values.emplace_back(setting->value);
    }
  }
  return values;
}

std::string with_settings(std::string_view text, const std::map<std::string, std::string>& values) {
  const std::vector<std::string_view> lines = lines_of(text);
  // The last line of each key is the one that counts and the one replaced.
  std::map<std::string, size_t, std::less<>> last;
  for (size_t i = 0; i < lines.size(); ++i) {
    // Only keys being set are recorded; other keys keep all their lines.
    if (const auto setting = setting_of(lines[i]); setting && values.count(std::string(setting->key)) != 0) {
      last[std::string(setting->key)] = i;
    }
  }
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    const auto setting = setting_of(lines[i]);
    const auto value = setting ? values.find(std::string(setting->key)) : values.end();
    if (value == values.end()) {
      // Copied lines each get a '\n', so a last line without one gains it.
      out += std::string(lines[i]) + "\n";
    } else if (last.find(value->first)->second == i) {
      out += value->first + "=" + value->second + "\n";
    }
  }
  // Keys with no line are appended in the map's sorted order. Example: "a=1\nb=2\na=3" with {a: 9,
  // c: 5} gives "b=2\na=9\nc=5\n".
  for (const auto& [key, value] : values) {
    if (last.count(key) == 0) out += key + "=" + value + "\n";
  }
  return out;
}

}  // namespace tolvaren
