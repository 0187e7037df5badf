// Windows: the settings under %APPDATA% (HOME and XDG_CONFIG_HOME are not set there), downloads
// into the known folder Downloads, and the environment read as UTF-16 and handed on as UTF-8.
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "files/file_system.h"
#include "settings/config_path.h"

namespace tolvaren {

namespace {

std::wstring wide_of(std::string_view utf8) { return path_from_utf8(utf8).wstring(); }

// The UTF-8 of each variable read, kept for the process's life: callers hold the pointers.
const char* lookup(const char* name) {
  static std::mutex mutex;
  static std::map<std::string, std::unique_ptr<std::string>> values;
  const wchar_t* value = ::_wgetenv(wide_of(name).c_str());
  if (value == nullptr) return nullptr;
  std::string utf8 = utf8_of(std::filesystem::path(value));
  const std::lock_guard lock(mutex);
  std::unique_ptr<std::string>& kept = values[name];
  if (!kept || *kept != utf8) kept = std::make_unique<std::string>(std::move(utf8));
  return kept->c_str();
}

}  // namespace

EnvironmentLookup process_environment() { return lookup; }

std::filesystem::path config_file_path(const EnvironmentLookup& env) {
  const char* app_data = env("APPDATA");
  if (app_data == nullptr) return {};
  const std::filesystem::path folder = path_from_utf8(app_data);
  if (!folder.is_absolute()) return {};
  return folder / "tolvaren" / "tolvaren.conf";
}

std::filesystem::path data_folder_path(const EnvironmentLookup& env) {
  const char* local = env("LOCALAPPDATA");
  if (local == nullptr) return {};
  const std::filesystem::path folder = path_from_utf8(local);
  if (!folder.is_absolute()) return {};
  return folder / "tolvaren";
}

std::string config_file_place() { return "%APPDATA%\\tolvaren\\tolvaren.conf"; }

std::string config_file_default_place() { return {}; }

std::string default_download_folder() {
  PWSTR folder = nullptr;
  std::string utf8 = ".";
  if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_Downloads, 0, nullptr, &folder))) {
    utf8 = utf8_of(std::filesystem::path(folder));
  }
  ::CoTaskMemFree(folder);
  return utf8;
}

}  // namespace tolvaren
