// Reading a reply's header block as web_request gives it (status line and header lines, CR LF
// separated): one field's value, and the character set a Content-Type declares.
#pragma once

#include <string>
#include <string_view>

namespace tolvaren {

// The value of the first `name:` line of `block` (name compared ASCII case-blind), trimmed of
// blanks; empty when there is none. The status line is no field.
std::string header_field(std::string_view block, std::string_view name);

// The charset parameter of a Content-Type value ("text/html; charset=GBK" gives "GBK"), quotes
// removed; empty when it names none.
std::string content_type_charset(std::string_view content_type);

}  // namespace tolvaren
