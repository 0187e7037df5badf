// The refusals of the site, proxy and delay settings (settings/: "PROGRAM: the site "x" from
// --site is refused: a scheme is not allowed ...") in the run's language. settings/ words them
// in English for both programs; the command line translates their fixed shapes and keeps any
// other line as it is.
#pragma once

#include <string>

namespace tolvaren::cli {

// `refusal` is one line "tolvaren-cli: ...\n" of start_site or start_network.
std::string settings_refusal_words(const std::string& refusal);

}  // namespace tolvaren::cli
