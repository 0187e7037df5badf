// The look at a finished download before it takes its name: only a document is kept. A web page
// or text where a document was expected (a login, error or captcha page), a body of nothing or
// of blanks only, a compressed stream and anything served as text without a document's signature
// are no file; a body of another known kind than its name says (a ZIP served as ".pdf") is named
// after what it is.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "download/download_error.h"

namespace tolvaren {

struct ContentVerdict {
  DownloadError error;  // not_a_document (a page's title in `detail`), empty_body or encoded_body
  std::string name;     // on success: `name` itself, or the safe name its content asks for
};

// Judges a finished body meant to be saved as `name` (a bare, safe file name) from its first
// bytes `head` (at most kSniffBytes of them), its size `body_bytes` and the media type of its
// Content-Type (`content_type` as sent, parameters allowed; empty when none). Kept: a body of a
// document kind (is_document_kind), whatever its type; a gzip stream only under a name that says
// so (.gz, .tgz); a body of no known kind that does not read as text, unless its type is text
// (text/*, XML, JSON, JavaScript). Refused: nothing, blanks only, a page or text, also after
// a whole head of blanks.
ContentVerdict check_content(std::string_view head, int64_t body_bytes, std::string_view content_type,
                             const std::string& name);

// True for a Content-Type whose media type is text (text/*), XML, JSON or JavaScript.
bool is_text_media_type(std::string_view content_type);

}  // namespace tolvaren
