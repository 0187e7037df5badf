// The program's own settings file ($XDG_CONFIG_HOME/tolvaren/tolvaren.conf, the file of the
// "site=" line), read and written as settings_text.h says. It is read whole, up to a size cap,
// with a leading UTF-8 byte-order mark taken as nothing (an editor may save one). Writing one
// key rewrites only its line (or appends one) and keeps every other line, comments and unknown
// keys included. Writers lock the file's folder (flock) around read, change and replace, so two
// programs writing at once keep each other's lines; the file is replaced atomically and never
// written through a link.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "settings/settings_text.h"

namespace tolvaren {

// A settings file bigger than this is not one: it is neither read nor rewritten.
inline constexpr size_t kMaxSettingsBytes = 1 << 20;

enum class SettingsReadFailure {
  none,
  not_plain,   // a folder, a FIFO, a device...
  too_big,     // more than kMaxSettingsBytes
  unreadable,  // open or read failed (errno in `error`)
};

struct SettingsRead {
  std::string text;  // the content without a byte-order mark; empty for a missing file
  bool exists = false;
  SettingsReadFailure failure = SettingsReadFailure::none;
  int error = 0;
  bool ok() const { return failure == SettingsReadFailure::none; }
};

// Reads the settings file at `path` (following a link). A missing file is no failure.
SettingsRead read_settings_file(const std::filesystem::path& path);

// Why a failed read failed, e.g. "it is larger than 1 MiB".
std::string describe_settings_failure(const SettingsRead& read);

class SettingsFile {
 public:
  explicit SettingsFile(std::filesystem::path path) : path_(std::move(path)) {}
  // The user's file (config_file_path of the process's environment).
  static SettingsFile user();

  // The value of `key`; nullopt when it is not set or the file cannot be read.
  std::optional<std::string> get(std::string_view key) const;
  // Writes the keys; false when the file could not be replaced (it is then unchanged).
  bool set(const std::map<std::string, std::string>& values) const;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace tolvaren
