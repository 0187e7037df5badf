// The program's own settings file ($XDG_CONFIG_HOME/tolvaren/tolvaren.conf, the file of the
// "site=" line): "key=value" lines. Values are read by key; writing one key rewrites only its
// line (or appends one) and keeps every other line, comments and unknown keys included. The
// file is replaced atomically (a temporary file beside it, then a rename) and never written
// through a link. No Qt.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tolvaren {

// The value of the last "key=" line of a settings text (blanks around key and value ignored,
// lines starting with '#' or ';' skipped); nullopt when there is none.
std::optional<std::string> setting_in_text(std::string_view text, std::string_view key);

// `text` with each key of `values` set: its last line replaced, its other lines dropped, or a
// line appended when it had none. Other lines stay as they are.
std::string with_settings(std::string_view text, const std::map<std::string, std::string>& values);

class SettingsFile {
 public:
  explicit SettingsFile(std::filesystem::path path) : path_(std::move(path)) {}
  // The user's file (config_file_path of the process's environment).
  static SettingsFile user();

  std::optional<std::string> get(std::string_view key) const;
  // Writes the keys; false when the file could not be replaced (it is then unchanged).
  bool set(const std::map<std::string, std::string>& values) const;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace tolvaren
