// Which site the program talks to: a --site value, the TOLVAREN_SITE environment variable, a
// "site=" line in the settings file, or the host built in, the first one that is set. A value
// must be a host with an optional port; anything else is refused with a line that names where it
// came from, and so is a settings file that cannot be read.
//
// The rule for a value, HOST[:PORT]:
//   - HOST is a host name (ASCII letters, digits, '-' and '_' in dot-separated labels of at most
//     63 characters, no label starting or ending with '-', at most 253 characters; one final dot
//     allowed) or an IPv4 address written as four decimal numbers from 0 to 255 without leading
//     zeros (127.0.0.1). A host whose last label is a number (decimal, or hexadecimal after 0x)
//     is an IPv4 address and must be written so: 127.1, 2130706433 and 0x7f000001 are refused.
//   - IPv6 addresses ([::1]) are not supported; a host name that resolves to one works.
//   - PORT is a number from 1 to 65535 in decimal digits without a leading zero.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "settings/config_path.h"

namespace tolvaren {

// Why `value` is not "HOST[:PORT]" as above; nullopt when it is one.
std::optional<std::string> site_value_problem(std::string_view value);

struct SiteChoice {
  std::string host;    // the chosen site, valid; empty when `error` is set
  std::string source;  // where it came from: "--site", "TOLVAREN_SITE", the file, "built in"
  std::string error;   // one line for standard error, without the program's name
  bool settings_unreadable = false;  // the error is that the settings file cannot be read
  bool ok() const { return error.empty(); }
};

// The site from the first that is set of: `flag`, TOLVAREN_SITE, the settings file's site=
// line, `built_in`. A set but unusable value is an error (no fallback to the next one), and so
// is a settings file that exists but cannot be read when it is the file's turn.
SiteChoice choose_site(const std::optional<std::string>& flag, const EnvironmentLookup& env,
                       std::string_view built_in);

}  // namespace tolvaren
