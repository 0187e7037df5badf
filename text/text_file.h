// The text of a file a person wrote with whatever editor was at hand (a list of numbers saved by
// Notepad, Excel or a text editor), as UTF-8: the encoding is told by a byte-order mark, else by
// whether the bytes are UTF-8, else it is GBK (Chinese Windows' default).
#pragma once

#include <string>
#include <string_view>

namespace tolvaren {

// `bytes` as UTF-8 without a byte-order mark: UTF-8 with or without one, UTF-16 LE or BE after
// theirs or told by the zero bytes of its ASCII characters, else GBK. Never fails: an unpaired
// surrogate or a cut last unit of UTF-16 becomes U+FFFD, and a NUL is dropped (no editor means
// one as text; the text after it stays).
std::string text_file_to_utf8(std::string_view bytes);

}  // namespace tolvaren
