// Cutting pieces out of a larger Text by markers: the page scraping, header reading and host
// extraction of the other layers. Built on the character walk of text.h, so a marker is only
// recognised at a character start. Each returns the empty Text when it finds nothing.
#pragma once

#include "text/text.h"

namespace tolvaren {

// The text strictly between the first `left` found from `start` (below 1: from 1) and the first
// `right` found after it. "#引号" in either marker stands for a double quote. With
// case_sensitive false (the default) both searches fold ASCII case. Empty when a marker is missing.
Text text_between(const Text& text, const Text& left, const Text& right, position start = 1,
                  bool case_sensitive = false);

// What follows the first ":" of a header line, trimmed of ASCII and full-width spaces
// (not tabs, CR or LF); empty without a colon.
Text header_value(const Text& line);

// Bytes from position 1 up to the first `marker` found from `start` (0 or below: from 1).
// Exact comparison unless case_insensitive. Empty when the marker is missing or at position 1.
Text text_before(const Text& text, const Text& marker, position start = 1,
                 bool case_insensitive = false);

}  // namespace tolvaren
