#include "download/download_name.h"

#include "download/file_name.h"
#include "text/ascii_case.h"

namespace tolvaren {

namespace {

// Longer "extensions" are parts of a name with a dot in it, not extensions.
constexpr size_t kMaxExtensionBytes = 16;

// True when nothing of `title` would stay in a file name: it holds only spaces, dots, "~" and
// characters that sanitize_file_name drops. The "x" stands for the rest of the name, so that
// only the rules for a name's start apply.
bool names_nothing(const std::string& title) { return sanitize_file_name(title + "x") == "x"; }

}  // namespace

std::string download_file_name(const std::optional<std::string>& title,
                               std::string_view server_name) {
  const std::string server = sanitize_file_name(server_name);
  if (!title || names_nothing(*title)) return server;
  std::string extension = split_extension(server).second;
  if (extension.size() > kMaxExtensionBytes || extension.find(' ') != std::string::npos) {
    extension.clear();
  }
  std::string name = *title;
  if (!extension.empty() && !ends_with_ignoring_case(name, extension)) name += extension;
  return sanitize_file_name(name);
}

}  // namespace tolvaren
