// The links tolvaren-cli takes: a result row's column-1 text (site host and path, no scheme) or
// the detail page's full http:// address, optionally after a title and a tab as `search` prints
// them. Only pages of the chosen site are fetched.
#pragma once

#include "batch/batch_download.h"

#include <optional>
#include <string>
#include <string_view>

namespace tolvaren::cli {

// A line of a link list: "LINK" or "TITLE<TAB>LINK" (the last tab of the line without its
// blanks at either end splits); nullopt for a blank line or a comment ("#" first, after blanks).
std::optional<BatchItem> parse_link_line(std::string_view line);

// The line parse_link_line reads back as `item`: "TITLE<TAB>LINK", or "LINK" when there is no
// title. Control characters of the title (tabs too) become spaces; a title that would make the
// line a comment ("#" first) is left out.
std::string link_line(const BatchItem& item);

}  // namespace tolvaren::cli
