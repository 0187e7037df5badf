#include "settings/settings_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include "settings/site_choice.h"

namespace tolvaren {

namespace {

// A settings file bigger than this is not one; it is neither read nor rewritten.
constexpr std::uintmax_t kMaxSettingsBytes = 1 << 20;

std::string_view trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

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

// The key of a "key=value" line; nullopt for a comment or a line without '='.
std::optional<std::string_view> key_of(std::string_view line) {
  const std::string_view content = trim(line);
  if (content.empty() || content.front() == '#' || content.front() == ';') return std::nullopt;
  const size_t equals = content.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  return trim(content.substr(0, equals));
}

std::optional<std::string> read_text(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  if (std::filesystem::file_size(path, error) > kMaxSettingsBytes || error) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool write_all(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

std::optional<std::string> setting_in_text(std::string_view text, std::string_view key) {
  std::optional<std::string> value;
  for (std::string_view line : lines_of(text)) {
    const std::optional<std::string_view> line_key = key_of(line);
    if (!line_key || *line_key != key) continue;
    const std::string_view content = trim(line);
    value = std::string(trim(content.substr(content.find('=') + 1)));
  }
  return value;
}

std::string with_settings(std::string_view text, const std::map<std::string, std::string>& values) {
  const std::vector<std::string_view> lines = lines_of(text);
  // The last line of each key is the one that counts and the one replaced.
  std::map<std::string, size_t> last;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (const auto key = key_of(lines[i]); key && values.count(std::string(*key)) != 0) {
      last[std::string(*key)] = i;
    }
  }
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    const auto key = key_of(lines[i]);
    if (key && values.count(std::string(*key)) != 0) {
      if (last[std::string(*key)] != i) continue;
      out += std::string(*key) + "=" + values.at(std::string(*key)) + "\n";
    } else {
      out += std::string(lines[i]) + "\n";
    }
  }
  for (const auto& [key, value] : values) {
    if (last.count(key) == 0) out += key + "=" + value + "\n";
  }
  return out;
}

SettingsFile SettingsFile::user() { return SettingsFile(config_file_path(process_environment())); }

std::optional<std::string> SettingsFile::get(std::string_view key) const {
  if (path_.empty()) return std::nullopt;
  const std::optional<std::string> text = read_text(path_);
  if (!text) return std::nullopt;
  return setting_in_text(*text, key);
}

bool SettingsFile::set(const std::map<std::string, std::string>& values) const {
  if (path_.empty()) return false;
  for (const auto& [key, value] : values) {
    // A key or value that would break the line format is not written.
    if (key.empty() || key.find_first_of("=\n\r#;") != std::string::npos ||
        value.find_first_of("\n\r") != std::string::npos) {
      return false;
    }
  }
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::symlink_status(path_, error);
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) return false;
  std::string old;
  if (std::filesystem::exists(status)) {
    const std::optional<std::string> text = read_text(path_);
    if (!text) return false;  // unreadable or too big: left alone
    old = *text;
  }
  std::filesystem::create_directories(path_.parent_path(), error);
  std::string temporary = (path_.parent_path() / (path_.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return false;
  const bool written = write_all(fd, with_settings(old, values)) && ::fsync(fd) == 0;
  const bool closed = ::close(fd) == 0;
  if (!written || !closed || std::rename(temporary.c_str(), path_.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace tolvaren
