// The file name a server suggests in its Content-Disposition header, and the name a download is
// offered under. Handles "filename*" (charset'language'percent-encoded), quoted and bare
// "filename" values, percent escapes, and raw UTF-8 or GBK bytes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tolvaren {

// The file name in a Content-Disposition value as UTF-8, not yet sanitised: "filename*" when it
// decodes to something, else "filename"; nullopt when neither gives a name.
std::optional<std::string> file_name_from_content_disposition(std::string_view value);

// The sanitised name to offer: the Content-Disposition name, else the address's last path
// segment, else the fallback name.
std::string suggested_file_name(std::string_view content_disposition, std::string_view address);

}  // namespace tolvaren
