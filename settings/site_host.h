// The site the program talks to: the host built in at configure time until the start-up code
// sets the one chosen at run time (site_choice.h), once, before any worker starts.
#pragma once

#include <string>

namespace tolvaren {

// TOLVAREN_SITE_HOST as configured, e.g. "127.0.0.1:8765".
std::string built_in_site_host();

// Makes `host` the site of the window, the command line and everything that asks for it later.
void set_site_host(std::string host);

// The chosen site (the built-in one when none was set).
std::string current_site_host();

}  // namespace tolvaren
