// What a downloaded body is, told by its first bytes: a web page or text sent in place of a
// document (a login, error or captcha page), or one of the document, archive and image kinds a
// site serves standards as; the title of such a page (text/web_page_title.h), for telling the
// user; and a file name that agrees with the body.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "text/web_page_title.h"

namespace tolvaren {

// How many first bytes of a body the functions below need: enough for a web page's <title>.
// They look at no more than this many.
inline constexpr size_t kSniffBytes = kWebPageHeadBytes;

enum class ContentKind {
  unknown,    // binary bytes of none of the kinds below
  empty,      // no bytes at all
  blank,      // nothing but blanks (space, tab, CR, LF, FF), maybe after a byte-order mark
  text,       // reads as text: no control bytes but blanks and ESC, or a UTF-16 byte-order mark
  web_page,   // markup: HTML or XML, or any text that opens with a tag
  // The document kinds: what standards come as.
  pdf,        // %PDF-
  zip,        // also the Office Open XML (.docx, .xlsx), OFD, OpenDocument and EPUB files on it
  rar,        // RAR 4 and 5
  seven_zip,  // 7z
  ole,        // the old Office compound file (.doc, .xls, .ppt, WPS, ...)
  tar,        // a POSIX tar archive
  cnki,       // CNKI's readers' formats: CAJ, HN (.nh) and KDH
  djvu,       // DjVu scans
  tiff,       // TIFF scans, both byte orders
  png,
  jpeg,
  // Not a document: a compressed stream, which a server that compresses its replies without
  // saying so sends for a page as well as for a file.
  gzip,
};

// True for the kinds from pdf to jpeg: a body of one of them is kept as a document.
bool is_document_kind(ContentKind kind);

// The kind `first_bytes` (the start of a body) shows. The signatures of the binary kinds count at
// byte 0 only; a PDF may start after blanks. Markup is "<" and a letter, "!", "?" or "/" after a
// byte-order mark (UTF-8 or UTF-16) and blanks. CNKI's short ASCII signatures ("CAJ", "HN",
// "KDH ") count only when the bytes do not read as text. Text is judged on the bytes looked at.
ContentKind sniff_content(std::string_view first_bytes);

// `file_name` (UTF-8) agreeing with a body of `kind`: for a document kind or gzip, a name whose
// extension does not fit the kind gets the kind's (.pdf .zip .rar .7z .doc .tar .caj .djvu .tif
// .png .jpg .gz) in its place, and a name without one gets it appended; any other kind, a fitting
// extension (compared ASCII case-blind: "a.PDF", "a.docx" for zip) or an empty name: the name as
// it is.
// An extension is what follows the last dot when it is 1..8 ASCII letters and digits with at
// least one letter, so "GB 17799.1" and "GB 1.1-2020 Title" have none. The result may be four
// bytes longer than the input: pass it through the download name's sanitising and cut.
std::string name_for_content(std::string_view file_name, ContentKind kind);

// True when `file_name`'s extension fits `kind` (as name_for_content reads it).
bool name_fits_content(std::string_view file_name, ContentKind kind);

}  // namespace tolvaren
