/*
 * Sorts the start of a downloaded body into a ContentKind and fits file names to that kind.
 * sniff_content tries fixed signatures at byte 0, then a UTF-16 byte-order mark, then a UTF-8 one,
 * blanks, a PDF header after blanks, and markup. Last it judges text against binary, where the
 * CNKI signatures count only for bytes that are not text. name_for_content and name_fits_content
 * share extension_of, extension_fits and looks_like_extension, so both read an extension the same
 * way. is_document_kind relies on the enum's order.
 */
#include "download/content_kind.h"

#include <algorithm>
#include <initializer_list>

#include "text/ascii_case.h"

namespace tolvaren {
namespace {

// ---- Sniffing ----

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

// Returns an empty view when the text is all blanks.
std::string_view skip_blanks(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && is_blank(text[i])) ++i;
  return text.substr(i);
}

// Markup opens with a tag, a declaration or a comment: "<" and a letter, "!", "?" or "/".
bool starts_like_markup(std::string_view text) {
  text = skip_blanks(text);
  if (text.size() < 2 || text[0] != '<') return false;
  const char c = text[1];
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '!' || c == '?' || c == '/';
}

// Text has no control bytes but the blanks, vertical tab and ESC; what other encodings than
// ASCII add (UTF-8, GBK) are all bytes from 0x80 on.
bool reads_as_text(std::string_view bytes) {
  // all_of is true for an empty range, so no bytes at all read as text.
  return std::all_of(bytes.begin(), bytes.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes from 0x20 up pass except 0x7F; below 0x20 only 0x09..0x0D and 0x1B pass. A zero byte
    // makes the whole head binary.
    return byte >= 0x20 ? byte != 0x7F : (byte >= 0x09 && byte <= 0x0D) || byte == 0x1B;
  });
}

// The binary kinds whose signature is at byte 0 and cannot be text.
ContentKind binary_signature(std::string_view head) {
  struct Signature {
    std::string_view bytes;
    ContentKind kind;
  };
  // The first signature that matches wins. Entries that hold a zero byte give their length
  // explicitly, since a bare literal would end at the zero.
  static constexpr Signature kSignatures[] = {
      {"PK\x03\x04", ContentKind::zip},
      {"PK\x05\x06", ContentKind::zip},  // an empty archive
      {"PK\x07\x08", ContentKind::zip},  // a spanned one
      {"Rar!\x1A\x07", ContentKind::rar},
      {"7z\xBC\xAF\x27\x1C", ContentKind::seven_zip},
      {"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", ContentKind::ole},
      {"\x1F\x8B", ContentKind::gzip},
      {"\x89PNG\r\n\x1A\n", ContentKind::png},
      {"\xFF\xD8\xFF", ContentKind::jpeg},
      {std::string_view("II*\0", 4), ContentKind::tiff},
      {std::string_view("MM\0*", 4), ContentKind::tiff},
  };
  for (const Signature& signature : kSignatures) {
    if (head.starts_with(signature.bytes)) return signature.kind;
  }
  // "AT&T", then the FORM chunk of a one-page (DJVU) or many-page (DJVM) document.
  if (head.starts_with("AT&TFORM") && head.size() >= 15 && head.substr(12, 3) == "DJV") {
    return ContentKind::djvu;
  }
  // A tar is found only when the head holds at least 262 bytes.
  if (head.size() >= 262 && head.substr(257, 5) == "ustar") return ContentKind::tar;
  return ContentKind::unknown;
}

// The ASCII characters a UTF-16 text starts with, up to its first other character: enough to
// tell a page's opening tag.
std::string ascii_start_of_utf16(std::string_view units, bool big_endian) {
  std::string ascii;
  // An odd trailing byte is ignored.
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
  // Only document kinds and gzip have an extension. The empty view tells name_for_content to leave
  // the name alone.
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
    case ContentKind::tar:
      return ".tar";
    case ContentKind::cnki:
      return ".caj";
    case ContentKind::djvu:
      return ".djvu";
    case ContentKind::tiff:
      return ".tif";
    case ContentKind::png:
      return ".png";
    case ContentKind::jpeg:
      return ".jpg";
    case ContentKind::gzip:
      return ".gz";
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
      return any_of({"zip", "docx", "xlsx", "pptx", "ofd", "odt", "ods", "epub", "jar"});
    case ContentKind::rar:
      return any_of({"rar"});
    case ContentKind::seven_zip:
      return any_of({"7z"});
    case ContentKind::ole:
      return any_of({"doc", "xls", "ppt", "msi", "wps", "et", "dps"});
    case ContentKind::tar:
      return any_of({"tar"});
    case ContentKind::cnki:
      return any_of({"caj", "nh", "kdh"});
    case ContentKind::djvu:
      return any_of({"djvu", "djv"});
    case ContentKind::tiff:
      return any_of({"tif", "tiff"});
    case ContentKind::png:
      return any_of({"png"});
    case ContentKind::jpeg:
      return any_of({"jpg", "jpeg"});
    case ContentKind::gzip:
      return any_of({"gz", "tgz"});
    default:
      return false;
  }
}

// "pdf" and "docx" are extensions. "1" has no letter and "1-2020 Title" has a blank and a hyphen,
// so neither is one.
bool looks_like_extension(std::string_view text) {
  auto is_letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  auto is_alnum = [&](char c) { return is_letter(c) || (c >= '0' && c <= '9'); };
  return !text.empty() && text.size() <= 8 && std::all_of(text.begin(), text.end(), is_alnum) &&
         std::any_of(text.begin(), text.end(), is_letter);
}

}  // namespace

bool is_document_kind(ContentKind kind) {
  // This works because pdf through jpeg are declared contiguously with gzip after them. A kind
  // inserted between them would silently count as a document.
  return kind >= ContentKind::pdf && kind <= ContentKind::jpeg;
}

ContentKind sniff_content(std::string_view first_bytes) {
  // An empty body is caught before the head is cut.
  if (first_bytes.empty()) return ContentKind::empty;
  std::string_view head = first_bytes.substr(0, kSniffBytes);
  if (const ContentKind kind = binary_signature(head); kind != ContentKind::unknown) return kind;

  if (head.starts_with("\xFF\xFE") || head.starts_with("\xFE\xFF")) {
    const bool big_endian = head[0] == '\xFE';
    const std::string ascii = ascii_start_of_utf16(head.substr(2), big_endian);
    // Blank only when every unit after the mark was ASCII and all were blanks. For a mark plus two
    // UTF-16 spaces, 4 bytes give 2 characters, and 4 equals 2*2. A mark alone also counts as
    // blank.
    if (head.size() - 2 == ascii.size() * 2 && skip_blanks(ascii).empty()) return ContentKind::blank;
    // A UTF-16 body is never unknown.
    return starts_like_markup(ascii) ? ContentKind::web_page : ContentKind::text;
  }
  if (head.starts_with("\xEF\xBB\xBF")) head.remove_prefix(3);
  if (skip_blanks(head).empty()) return ContentKind::blank;
  // Pages that write a PDF out sometimes send a blank line before it; readers accept that.
  if (skip_blanks(head).starts_with("%PDF-")) return ContentKind::pdf;
  if (starts_like_markup(head)) return ContentKind::web_page;
  const bool text = reads_as_text(head);
  // A text file that happens to start with "HN" stays text.
  if (!text && (head.starts_with("CAJ") || head.starts_with("HN") || head.starts_with("KDH "))) {
    return ContentKind::cnki;
  }
  return text ? ContentKind::text : ContentKind::unknown;
}

// A name without a valid extension gets one appended, so "GB 17799.1" becomes "GB 17799.1.pdf" and
// "a.zip" with a PDF body becomes "a.pdf". A dot at position 0 counts as no extension, so ".pdf"
// becomes ".pdf.pdf".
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

// False for a name with no dot, a leading dot only, or a kind with no fitting extensions.
bool name_fits_content(std::string_view file_name, ContentKind kind) {
  const size_t dot = file_name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  const std::string_view extension = file_name.substr(dot + 1);
  return looks_like_extension(extension) && extension_fits(extension, kind);
}

}  // namespace tolvaren
