#include "download/content_kind.h"

#include <algorithm>
#include <initializer_list>

#include "text/ascii_case.h"

namespace tolvaren {
namespace {

// ---- Sniffing ----

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

std::string_view skip_blanks(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && is_blank(text[i])) ++i;
  return text.substr(i);
}

bool starts_like_web_page(std::string_view text) {
  text = skip_blanks(text);
  for (std::string_view start :
       {"<!doctype", "<html", "<head", "<body", "<?xml", "<script", "<!--"}) {
    if (starts_with_ignoring_case(text, start)) return true;
  }
  return false;
}

// The ASCII characters a UTF-16 text starts with, up to its first other character: enough to
// tell a page's opening tag.
std::string ascii_start_of_utf16(std::string_view units, bool big_endian) {
  std::string ascii;
  for (size_t i = 0; i + 1 < units.size(); i += 2) {
    const auto high = static_cast<unsigned char>(units[big_endian ? i : i + 1]);
    const auto low = static_cast<unsigned char>(units[big_endian ? i + 1 : i]);
    if (high != 0 || low >= 0x80) break;
    ascii.push_back(static_cast<char>(low));
  }
  return ascii;
}

// ---- Names ----

std::string_view extension_of(ContentKind kind) {
  switch (kind) {
    case ContentKind::pdf:
      return ".pdf";
    case ContentKind::zip:
      return ".zip";
    case ContentKind::rar:
      return ".rar";
    case ContentKind::seven_zip:
      return ".7z";
    case ContentKind::ole:
      return ".doc";
    default:
      return {};
  }
}

// Whether `extension` (without its dot) names a file that a body of `kind` can be.
bool extension_fits(std::string_view extension, ContentKind kind) {
  auto any_of = [&](std::initializer_list<std::string_view> fitting) {
    return std::any_of(fitting.begin(), fitting.end(),
                       [&](std::string_view f) { return equals_ignoring_case(extension, f); });
  };
  switch (kind) {
    case ContentKind::pdf:
      return any_of({"pdf"});
    case ContentKind::zip:
      return any_of({"zip", "docx", "xlsx", "pptx", "odt", "ods", "epub", "jar"});
    case ContentKind::rar:
      return any_of({"rar"});
    case ContentKind::seven_zip:
      return any_of({"7z"});
    case ContentKind::ole:
      return any_of({"doc", "xls", "ppt", "msi", "wps", "et", "dps"});
    default:
      return false;
  }
}

bool looks_like_extension(std::string_view text) {
  auto is_letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  auto is_alnum = [&](char c) { return is_letter(c) || (c >= '0' && c <= '9'); };
  return !text.empty() && text.size() <= 8 && std::all_of(text.begin(), text.end(), is_alnum) &&
         std::any_of(text.begin(), text.end(), is_letter);
}

}  // namespace

ContentKind sniff_content(std::string_view first_bytes) {
  if (first_bytes.empty()) return ContentKind::empty;
  std::string_view head = first_bytes.substr(0, kSniffBytes);
  if (head.starts_with("PK\x03\x04") || head.starts_with("PK\x05\x06")) return ContentKind::zip;
  if (head.starts_with("Rar!\x1A\x07")) return ContentKind::rar;
  if (head.starts_with("7z\xBC\xAF\x27\x1C")) return ContentKind::seven_zip;
  if (head.starts_with("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) return ContentKind::ole;

  if (head.starts_with("\xFF\xFE") || head.starts_with("\xFE\xFF")) {
    const bool big_endian = head[0] == '\xFE';
    return starts_like_web_page(ascii_start_of_utf16(head.substr(2), big_endian))
               ? ContentKind::web_page
               : ContentKind::unknown;
  }
  if (head.starts_with("\xEF\xBB\xBF")) head.remove_prefix(3);
  if (starts_like_web_page(head)) return ContentKind::web_page;
  // Pages that write a PDF out sometimes send a blank line before it; readers accept that.
  if (skip_blanks(head).starts_with("%PDF-")) return ContentKind::pdf;
  return ContentKind::unknown;
}

std::string name_for_content(std::string_view file_name, ContentKind kind) {
  const std::string_view wanted = extension_of(kind);
  if (wanted.empty() || file_name.empty()) return std::string(file_name);
  const size_t dot = file_name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 ||
      !looks_like_extension(file_name.substr(dot + 1))) {
    // "name." takes the extension without a second dot.
    if (file_name.back() == '.') return std::string(file_name) + std::string(wanted.substr(1));
    return std::string(file_name) + std::string(wanted);
  }
  if (extension_fits(file_name.substr(dot + 1), kind)) return std::string(file_name);
  return std::string(file_name.substr(0, dot)) + std::string(wanted);
}

}  // namespace tolvaren
