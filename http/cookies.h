// Cookie strings kept by the request routine itself: "name=value" entries separated by ";".
// `merge_cookies` folds the cookies a response set into the caller's string so the caller can
// send the result with its next request.
#pragma once

#include "text/text.h"

namespace tolvaren {

// Merges `new_cookies` into `cookies`. Both arguments lose every space (ASCII and full-width)
// and are written back; `cookies` then becomes the new entries in their order followed by the
// old entries whose name no earlier entry has, entries ending in "=deleted" left out, joined by
// "; ". Returns a copy of the merged `cookies`. Empty inputs give an empty string.
Text merge_cookies(Text& cookies, Text& new_cookies);

// The name of one entry: the text before its first "=" (the whole entry without one), trimmed
// of spaces. "=x" gives the empty Text.
Text cookie_name(const Text& entry);

// True when some entry of `entries` has exactly (byte for byte) the name `name`.
bool cookie_listed(const TextArray& entries, const Text& name);

}  // namespace tolvaren
