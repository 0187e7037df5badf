// The --proxy and --delay options that both programs take at start (tolvaren-cli on its command
// line, both from the settings file's proxy= and request_delay= lines): their help lines and
// the checked choice with a one-line refusal.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "settings/config_path.h"

namespace tolvaren {

inline constexpr std::string_view kProxyOptionName = "--proxy";
inline constexpr std::string_view kDelayOptionName = "--delay";
inline constexpr std::string_view kProxySetting = "proxy";
inline constexpr std::string_view kDelaySetting = "request_delay";
// The longest gap --delay takes, in seconds.
inline constexpr double kMaxRequestDelaySeconds = 3600;
// The exit code of a refused value (a usage error).
inline constexpr int kNetworkRefusedExitCode = 2;

std::string proxy_option_help();
std::string delay_option_help();

// Seconds as a decimal ("0", "1.5", ".25") from 0 to kMaxRequestDelaySeconds; nullopt otherwise.
std::optional<double> parse_request_delay(std::string_view value);

struct ProgramNetwork {
  // nullopt: the environment's proxy variables; empty: no proxy; else the proxy's URL.
  std::optional<std::string> proxy;
  double delay_seconds = 0;  // the least time between the starts of two requests to the site
  std::string refusal;       // "PROGRAM: ..." as one line with its line end; empty when fine
  bool ok() const { return refusal.empty(); }
};

// The proxy and the delay for `program`: each from its flag (nullopt: not given), else the
// settings file's line, else the default (the environment's proxy; no delay). A proxy with
// spaces or control characters, or a delay that is not a number in range, is refused.
ProgramNetwork start_network(std::string_view program, const std::optional<std::string>& proxy_flag,
                             const std::optional<std::string>& delay_flag,
                             const EnvironmentLookup& env);

}  // namespace tolvaren
