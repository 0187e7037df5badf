// Expanding an ECMAScript replacement text for one match: "$&" the match, "$1".."$99" its groups,
// "$$" a dollar sign, "$`" the text before the match and "$'" the text after it.
#pragma once

#include <string>
#include <string_view>

#include "regex/match_list.h"

namespace tolvaren {

// Appends `replacement`, expanded for match `match` (0-based, REQUIRES in range) of `matches`,
// to `out`. A "$" that starts none of the forms above, or names a group the pattern lacks,
// stays as it is; an unset group gives the empty text.
void append_replacement(std::u16string& out, std::u16string_view replacement,
                        const MatchList& matches, int32_t match);

}  // namespace tolvaren
