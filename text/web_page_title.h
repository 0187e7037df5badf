// The title a web page shows, from the first bytes of its body: what a log-in, error or
// verification page sent in place of a document or a results page says it is.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tolvaren {

// web_page_title looks at no more of a body than this many first bytes.
inline constexpr size_t kWebPageHeadBytes = 4096;

// The longest title web_page_title gives, in bytes.
inline constexpr size_t kMaxTitleBytes = 200;

// The text of the first <title>...</title> in `head` (tags in any letter case), as UTF-8:
// bytes that are not UTF-8 are read as GBK; &amp; &lt; &gt; &quot; &apos; &nbsp; &#N; &#xN;
// decoded; control characters dropped; blank runs made one space; trimmed; cut to at most
// kMaxTitleBytes on a character boundary. Reads only the first kWebPageHeadBytes; empty when
// they hold no complete title element.
std::string web_page_title(std::string_view head);

}  // namespace tolvaren

