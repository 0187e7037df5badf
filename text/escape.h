// URL escaping of a GBK Text in the form of ECMAScript's escape(): letters, digits and
// @*_+-./ stay, other code units below 0x100 become %XX, the rest %uXXXX (upper-case hex).
// Computed directly; never fails loudly: bad input gives whatever the GBK decoder makes of it.
#pragma once

#include "text/text.h"

namespace tolvaren {

// keep_brackets: %7B %7D %5B %5D %28 %29 back to {}[](); keep_separators: %3A %2C %22 back to
// :," ; unicode_prefix: replaces every "%u" unless it is "%u" itself or blank.
// An apostrophe comes out as %u2019 (it travels as the full-width quote A1 AF).
Text url_escape(const Text& text, bool keep_brackets = false, bool keep_separators = false,
                const Text& unicode_prefix = Text());

}  // namespace tolvaren
