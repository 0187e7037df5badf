// Safe file names for downloads.
#include "app/download/file_name.h"

namespace tolvaren {

// Works byte by byte, so bytes of 0x80 and above always pass and multi-byte UTF-8 characters stay
// whole; only the two separators and the ASCII control bytes go.
std::string sanitize_file_name(std::string_view name) {
  std::string out;
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F) continue;
    out += c;
  }
  while (!out.empty() && (out.front() == '.' || out.front() == ' ')) out.erase(0, 1);
  while (!out.empty() && (out.back() == '.' || out.back() == ' ')) out.pop_back();
  // For example, "  name.pdf . " loses its leading spaces and then the trailing " . ", which
  // leaves "name.pdf"; "..." trims to nothing and gives kFallbackFileName.
  return out.empty() ? std::string(kFallbackFileName) : out;
}

}  // namespace tolvaren
