// What a downloaded body is, told by its first bytes: a web page sent in place of a document (a
// login, error or captcha page), or one of the document and archive kinds a site serves; the
// title of such a page (text/web_page_title.h), for telling the user; and a file name that
// agrees with the body.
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
  unknown,    // none of the kinds below
  empty,      // no bytes at all
  web_page,   // HTML or XML
  pdf,        // %PDF-
  zip,        // also the Office Open XML, OpenDocument, EPUB and JAR files built on it
  rar,        // RAR 4 and 5
  seven_zip,  // 7z
  ole,        // the old Office compound file (.doc, .xls, .ppt, .msi, ...)
};

// The kind `first_bytes` (the start of a body) shows. A web page may start with a byte-order
// mark (UTF-8 or UTF-16) and blanks before <!DOCTYPE, <html, <head, <body, <?xml, <script or
// <!-- in any letter case; a PDF may start after blanks; the archive kinds only at byte 0.
ContentKind sniff_content(std::string_view first_bytes);

// `file_name` (UTF-8) agreeing with a body of `kind`: for pdf, zip, rar, seven_zip and ole, a
// name whose extension does not fit the kind gets the kind's (.pdf .zip .rar .7z .doc) in its
// place, and a name without one gets it appended; any other kind, a fitting extension (compared
// ASCII case-blind: "a.PDF", "a.docx" for zip) or an empty name: the name as it is.
// An extension is what follows the last dot when it is 1..8 ASCII letters and digits with at
// least one letter, so "GB 17799.1" and "GB 1.1-2020 Title" have none. The result may be four
// bytes longer than the input: pass it through the download name's sanitising and cut.
std::string name_for_content(std::string_view file_name, ContentKind kind);

}  // namespace tolvaren
