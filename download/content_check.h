// The look at a finished download before it takes its name: a web page where a document was
// expected (a login, error or captcha page) or an empty body is no file, and a body of another
// known kind than its name says (a ZIP served as ".pdf") is named after what it is.
#pragma once

#include <string>
#include <string_view>

#include "download/download_error.h"

namespace tolvaren {

struct ContentVerdict {
  DownloadError error;  // not_a_document (the page's title in `detail`) or empty_body
  std::string name;     // on success: `name` itself, or the safe name its content asks for
};

// Judges the first bytes `head` (at most kSniffBytes of them) of a finished body meant to be
// saved as `name` (a bare, safe file name). A web page is accepted only under a name that says
// it is one (.htm, .html, .xhtml, .xml).
ContentVerdict check_content(std::string_view head, const std::string& name);

}  // namespace tolvaren
