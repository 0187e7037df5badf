/*
 * Splits the UTF-16 command line again with CommandLineToArgvW and converts each argument to UTF-8
 * through a filesystem path.
 */
#include <windows.h>
#include <shellapi.h>

#include <filesystem>

#include "files/file_system.h"
#include "settings/process_arguments.h"

namespace tolvaren {

std::vector<std::string> process_arguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  // When the wide split fails, the narrow argv is returned as it is.
  if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(utf8_of(std::filesystem::path(wide[i])));
  ::LocalFree(wide);
  return arguments;
}

}  // namespace tolvaren
