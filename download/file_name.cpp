// Safe and free file names for downloads.
#include "download/file_name.h"

#include <array>

#include "download/folder_index.h"
#include "files/file_system.h"
#include "text/ascii_case.h"
#include "text/charset.h"
#include "text/utf8.h"

namespace tolvaren {

namespace {

// The longest file name Linux file systems take, in bytes.
constexpr size_t kMaxFileNameBytes = 255;
// The suffix of the record beside a .part, the longest name a download writes for a file.
constexpr std::string_view kRecordSuffix = ".part.meta";
// Room left in a 255-byte file name for " (9999)" and ".part.meta" (the record beside a .part).
constexpr size_t kMaxNameBytes = kMaxFileNameBytes - 7 - kRecordSuffix.size();
constexpr size_t kMaxExtensionBytes = 16;
// Windows' longest path (MAX_PATH) in UTF-16 units, its final NUL included, and the shortest name
// a cut to fit it leaves.
constexpr size_t kMaxWindowsPathUnits = 260;
constexpr size_t kMinNameUnits = 16;

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}


bool is_forbidden_elsewhere(char c) {
  static constexpr std::string_view kForbidden = "/\\:*?\"<>|";
  return kForbidden.find(c) != std::string_view::npos;
}

bool is_trimmed(char c) { return c == '.' || c == ' ' || c == '\t'; }

// Windows' device names: a file "NUL.pdf" would be the null device, whatever the extension.
// Windows reads the part before the first dot, spaces at its end ignored, case-blind; the
// superscript digits count as digits there too.
bool is_reserved_device_name(std::string_view name) {
  std::string_view stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  for (const std::string_view device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
    if (equals_ignoring_case(stem, device)) return true;
  }
  if (stem.size() < 4) return false;
  const std::string_view port = stem.substr(0, 3);
  if (!equals_ignoring_case(port, "COM") && !equals_ignoring_case(port, "LPT")) return false;
  const std::string_view digit = stem.substr(3);
  return (digit.size() == 1 && digit[0] >= '1' && digit[0] <= '9') || digit == "\xC2\xB9" ||
         digit == "\xC2\xB2" || digit == "\xC2\xB3";
}

// "NUL.pdf" -> "NUL_.pdf": the device name's stem gets a "_", so that the name is a file on
// Windows too.
std::string without_device_name(std::string name) {
  if (!is_reserved_device_name(name)) return name;
  const size_t dot = name.find('.');
  size_t end = dot == std::string::npos ? name.size() : dot;
  while (end > 0 && name[end - 1] == ' ') --end;
  name.insert(end, "_");
  return name;
}

// The UTF-16 units of UTF-8 `text` (4-byte sequences take two), the measure of Windows' limits;
// a byte that starts no valid sequence counts as one.
size_t utf16_length(std::string_view text) {
  size_t units = 0;
  for (size_t i = 0; i < text.size();) {
    const size_t length = utf8_sequence_length(text, i);
    units += length == 4 ? 2 : 1;
    i += length == 0 ? 1 : length;
  }
  return units;
}

// A leading "~" would let a file dialog read the name as a user's home folder ("~news").
bool is_trimmed_at_start(char c) { return is_trimmed(c) || c == '~'; }

// Characters that do not show as themselves: controls, direction overrides and isolates (which
// can make "fdp.exe" read as "exe.pdf"), zero-width and other invisible format characters, line
// and paragraph separators, private-use characters and noncharacters.
bool is_hidden_character(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return true;
  if (c == 0xAD || c == 0x61C || c == 0x180E || c == 0xFEFF) return true;
  if (c >= 0x200B && c <= 0x200F) return true;  // zero-width space and joiners, LRM, RLM
  if (c >= 0x2028 && c <= 0x202E) return true;  // separators, embeddings and overrides
  if (c >= 0x2060 && c <= 0x206F) return true;  // word joiner, invisible operators, isolates
  if (c >= 0xFFF9 && c <= 0xFFFB) return true;  // interlinear annotation
  if (c >= 0xE0000 && c <= 0xE007F) return true;  // tags
  if (c >= 0xE000 && c <= 0xF8FF) return true;    // private use
  if (c >= 0xF0000) return true;                  // supplementary private use (planes 15, 16)
  if (c >= 0xFDD0 && c <= 0xFDEF) return true;    // noncharacters
  return (c & 0xFFFE) == 0xFFFE;                  // U+FFFE, U+FFFF of every plane
}

// Cuts `text` to at most `limit` bytes without splitting a UTF-8 sequence.
std::string cut_utf8(std::string_view text, size_t limit) {
  size_t end = 0;
  while (end < text.size()) {
    const size_t length = utf8_sequence_length(text, end);
    if (length == 0 || end + length > limit) break;
    end += length;
  }
  return std::string(text.substr(0, end));
}

}  // namespace

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hex_value(text[i + 1]);
      const int low = hex_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}


std::string name_bytes_to_utf8(std::string_view bytes) {
  if (is_valid_utf8(bytes)) return std::string(bytes);
  return gbk_to_utf8(bytes);
}

std::string file_name_from_address(std::string_view address) {
  std::string_view rest = address;
  if (const size_t scheme = rest.find("://"); scheme != std::string_view::npos) {
    rest.remove_prefix(scheme + 3);
    const size_t path = rest.find('/');
    rest = path == std::string_view::npos ? std::string_view() : rest.substr(path);
  }
  rest = rest.substr(0, rest.find_first_of("?#"));
  const size_t slash = rest.rfind('/');
  if (slash != std::string_view::npos) rest.remove_prefix(slash + 1);
  return name_bytes_to_utf8(percent_decode(rest));
}

std::string sanitize_file_name(std::string_view name) {
  std::string clean;
  clean.reserve(name.size());
  for (size_t i = 0; i < name.size();) {
    const size_t length = utf8_sequence_length(name, i);
    if (length == 0) {
      clean += '_';
      ++i;
      continue;
    }
    if (!is_hidden_character(utf8_code_point(name, i, length))) {
      if (length == 1 && is_forbidden_elsewhere(name[i])) {
        clean += '_';
      } else {
        clean.append(name.substr(i, length));
      }
    }
    i += length;
  }
  size_t first = 0;
  while (first < clean.size() && is_trimmed_at_start(clean[first])) ++first;
  size_t last = clean.size();
  while (last > first && is_trimmed(clean[last - 1])) --last;
  clean = clean.substr(first, last - first);
  if (clean.size() > kMaxNameBytes) {
    auto [stem, extension] = split_extension(clean);
    if (extension.size() > kMaxExtensionBytes) extension.clear();
    clean = cut_utf8(stem, kMaxNameBytes - extension.size()) + extension;
    // The cut may end the name in a space or a dot again.
    while (!clean.empty() && is_trimmed(clean.back())) clean.pop_back();
  }
  clean = without_device_name(without_part_suffix(clean));
  return clean.empty() ? std::string(kFallbackFileName) : clean;
}

std::pair<std::string, std::string> split_extension(std::string_view name) {
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {std::string(name), std::string()};
  static constexpr std::array<std::string_view, 1> kDoubleExtensionStems = {".tar"};
  for (std::string_view inner : kDoubleExtensionStems) {
    const std::string_view stem = name.substr(0, dot);
    if (stem.size() > inner.size() && stem.ends_with(inner)) dot -= inner.size();
  }
  return {std::string(name.substr(0, dot)), std::string(name.substr(dot))};
}

namespace {

bool is_folder_index_name(std::string_view name) {
  return equals_ignoring_case(name, kFolderIndexName);
}

}  // namespace

bool is_part_file_name(std::string_view name) {
  return ends_with_ignoring_case(name, ".part") || ends_with_ignoring_case(name, kRecordSuffix) ||
         is_folder_index_name(name);
}

std::string without_part_suffix(std::string_view name) {
  std::string out(name);
  // The last dot of ".part" and of ".part.meta" alike stands five bytes from the end, that of
  // the folder's index four.
  if (is_folder_index_name(name)) {
    out[out.size() - 4] = '_';
  } else if (is_part_file_name(name)) {
    out[out.size() - 5] = '_';
  }
  return out;
}

std::string numbered_file_name(std::string_view name, int n) {
  auto [stem, extension] = split_extension(name);
  const std::string number = " (" + std::to_string(n) + ")";
  // An extension that leaves no room for a character of the stem was never cut to size: drop it.
  constexpr size_t kLongestCharacter = 4;
  if (number.size() + extension.size() + kRecordSuffix.size() + kLongestCharacter > kMaxFileNameBytes) {
    extension.clear();
  }
  const size_t room = kMaxFileNameBytes - number.size() - extension.size() - kRecordSuffix.size();
  std::string cut = cut_utf8(stem, room);
  // A stem that is not UTF-8 from its start cuts to nothing: cut its bytes then.
  if (cut.empty() && !stem.empty()) cut = stem.substr(0, std::min(stem.size(), room));
  return cut + number + extension;
}

std::string free_file_name(std::string_view name, const std::function<bool(const std::string&)>& taken) {
  if (!taken(std::string(name))) return std::string(name);
  for (int n = 1; n <= 9999; ++n) {
    std::string candidate = numbered_file_name(name, n);
    if (!taken(candidate)) return candidate;
  }
  return std::string(name);
}

namespace {

// The lower-case letter of `code` where Windows folds it, else `code`.
char32_t lower_case_letter(char32_t code) {
  if (code < 0x80) return code >= 'A' && code <= 'Z' ? code + 0x20 : code;
  if ((code >= 0xC0 && code <= 0xDE && code != 0xD7) || (code >= 0x391 && code <= 0x3AB && code != 0x3A2) ||
      (code >= 0x410 && code <= 0x42F) || (code >= 0xFF21 && code <= 0xFF3A)) {
    return code + 0x20;
  }
  if (code >= 0x400 && code <= 0x40F) return code + 0x50;
  if (code >= 0x2160 && code <= 0x216F) return code + 0x10;  // Roman numerals: Ⅱ, ⅱ
  if (code >= 0x24B6 && code <= 0x24CF) return code + 0x1A;  // circled letters
  // Latin Extended-A: pairs of capital and small letter, the capital first.
  const bool even_pairs = (code >= 0x100 && code <= 0x137) || (code >= 0x14A && code <= 0x177);
  const bool odd_pairs = (code >= 0x139 && code <= 0x148) || (code >= 0x179 && code <= 0x17E);
  if ((even_pairs && code % 2 == 0) || (odd_pairs && code % 2 == 1)) return code + 1;
  return code;
}

}  // namespace

std::string file_name_case_key(std::string_view name) {
  std::string key;
  key.reserve(name.size());
  for (size_t i = 0; i < name.size();) {
    const size_t length = utf8_sequence_length(name, i);
    if (length == 0) {
      key += name[i++];
      continue;
    }
    append_utf8(key, lower_case_letter(utf8_code_point(name, i, length)));
    i += length;
  }
  return key;
}

bool is_taken_name(const std::filesystem::path& path) {
  std::error_code error;
  const auto status = std::filesystem::symlink_status(path, error);
  if (std::filesystem::exists(status) || (error && error != std::errc::no_such_file_or_directory)) return true;
  // On a file system that tells case, a name that differs only in it is free there but not on
  // Windows: look through the folder.
  const std::string key = file_name_case_key(utf8_of(path.filename()));
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
  for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    if (file_name_case_key(utf8_of(entry->path().filename())) == key) return true;
  }
  return false;
}

std::string free_file_name_in(const std::filesystem::path& folder, std::string_view name) {
  return free_file_name(fit_file_name_to_folder(folder, name), [&](const std::string& candidate) {
    return is_taken_name(folder / path_from_utf8(candidate));
  });
}

bool is_windows_device_name(std::string_view name) { return is_reserved_device_name(name); }

std::string fit_file_name_to_folder(const std::filesystem::path& folder, std::string_view name) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(folder, error);
  const size_t folder_units = utf16_length(utf8_of(error ? folder : absolute));
  // The folder, a separator, the name with " (9999)" and ".part.meta", and the final NUL.
  const size_t fixed = folder_units + 1 + 7 + kRecordSuffix.size() + 1;
  if (fixed + utf16_length(name) <= kMaxWindowsPathUnits) return std::string(name);
  const size_t room = fixed + kMinNameUnits < kMaxWindowsPathUnits ? kMaxWindowsPathUnits - fixed : kMinNameUnits;
  auto [stem, extension] = split_extension(name);
  if (utf16_length(extension) > kMaxExtensionBytes || utf16_length(extension) + 1 > room) extension.clear();
  const size_t stem_room = room - utf16_length(extension);
  std::string cut;
  size_t units = 0;
  for (size_t i = 0; i < stem.size();) {
    const size_t length = std::max<size_t>(utf8_sequence_length(stem, i), 1);
    const size_t more = length == 4 ? 2 : 1;
    if (units + more > stem_room) break;
    cut.append(stem, i, length);
    units += more;
    i += length;
  }
  // The cut may end the name in a space or a dot again, or leave a device name.
  while (!cut.empty() && is_trimmed(cut.back())) cut.pop_back();
  if (cut.empty()) cut = std::string(kFallbackFileName);
  return without_device_name(cut + extension);
}

}  // namespace tolvaren
