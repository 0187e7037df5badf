// Which site the program talks to: a --site value, the TOLVAREN_SITE environment variable, a
// "site=" line in the configuration file, or the host built in, the first one that is set. A
// value must be a host name or address with an optional port; anything else is refused with a
// line that names where it came from. No Qt.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tolvaren {

// Why `value` is not "HOST[:PORT]" (a name, an IPv4 address or a bracketed IPv6 address, a port
// from 1 to 65535); nullopt when it is one.
std::optional<std::string> site_value_problem(std::string_view value);

// The value of the last "site=" line of a configuration text ("key=value" lines, blanks around
// key and value ignored, lines starting with '#' or ';' skipped); nullopt when there is none.
std::optional<std::string> site_in_config_text(std::string_view text);

// Looks up an environment variable; nullptr when it is not set.
using EnvironmentLookup = std::function<const char*(const char*)>;

// $XDG_CONFIG_HOME/tolvaren/tolvaren.conf, with ~/.config for an unset, empty or relative
// XDG_CONFIG_HOME; empty when neither that nor HOME is usable.
std::filesystem::path config_file_path(const EnvironmentLookup& env);

struct SiteChoice {
  std::string host;    // the chosen site, valid; empty when `error` is set
  std::string source;  // where it came from: "--site", "TOLVAREN_SITE", the file, "built in"
  std::string error;   // one line for standard error, without the program's name
  bool ok() const { return error.empty(); }
};

// The site from the first that is set of: `flag`, TOLVAREN_SITE, the configuration file's
// site= line, `built_in`. A set but unusable value is an error (no fallback to the next one).
SiteChoice choose_site(const std::optional<std::string>& flag, const EnvironmentLookup& env,
                       std::string_view built_in);

// The process's environment, for choose_site.
EnvironmentLookup process_environment();

}  // namespace tolvaren
