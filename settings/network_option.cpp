/*
 * Validates the proxy and the request delay, taking each from its flag first and else from the
 * settings file's line, and builds the program's network settings or a refusal message.
 * start_network reads the settings file once, then usable_proxy and parse_request_delay check each
 * value. The first invalid value ends the run with a message prefixed by the program name.
 */
#include "settings/network_option.h"

#include <charconv>
#include <cmath>

#include "files/file_system.h"
#include "settings/settings_file.h"
#include "text/ascii_case.h"
#include "settings/settings_text.h"

namespace tolvaren {

namespace {

bool is_host_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_';
}

bool is_ipv6_character(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' ||
         c == '.';
}

// A port: decimal digits without a leading zero, 1 to 65535.
bool is_port(std::string_view digits) {
  // More than five digits or a leading zero fails before the loop, so port never overflows int;
  // e.g. "65536" passes the length check and fails only the final bound.
  if (digits.empty() || digits.size() > 5 || digits[0] == '0') return false;
  int port = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return false;
    port = port * 10 + (c - '0');
  }
  return port <= 65535;
}

// [SCHEME://][USER[:PASSWORD]@]HOST[:PORT][/]: a scheme libcurl speaks to a proxy with (none
// means http), a host name, an IPv4 address or a bracketed IPv6 address, and a port in range.
// The empty value (no proxy) counts as one too.
bool usable_proxy(std::string_view value) {
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    // Any space, control byte or DEL anywhere rejects the whole value, so a trailing newline or
    // blank is never accepted.
    if (byte <= 0x20 || byte == 0x7f) return false;
  }
  if (value.empty()) return true;
  std::string_view rest = value;
  if (const size_t end = rest.find("://"); end != std::string_view::npos) {
    const std::string_view scheme = rest.substr(0, end);
    bool known = false;
    for (const char* name : {"http", "https", "socks4", "socks4a", "socks5", "socks5h"}) {
      known = known || equals_ignoring_case(scheme, name);
    }
    if (!known) return false;
    rest.remove_prefix(end + 3);
  }
  if (const size_t slash = rest.find('/'); slash != std::string_view::npos) {
    // Only a single trailing slash is allowed: "host:80/" loses it, while "host/x" is refused.
    if (slash + 1 != rest.size()) return false;  // a path means nothing to a proxy
    rest.remove_suffix(1);
  }
  // rfind takes the last '@', so credentials whose password contains '@' are skipped whole before
  // the host is read.
  if (const size_t at = rest.rfind('@'); at != std::string_view::npos) rest.remove_prefix(at + 1);
  std::string_view host = rest;
  std::string_view port;
  if (rest.starts_with('[')) {
    const size_t close = rest.find(']');
    // "[]" has close == 1 and is refused; after the closing bracket only nothing, or ':' with a
    // valid port, may follow.
    if (close == std::string_view::npos || close == 1) return false;
    for (const char c : rest.substr(1, close - 1)) {
      if (!is_ipv6_character(c)) return false;
    }
    const std::string_view after = rest.substr(close + 1);
    if (!after.empty() && (after[0] != ':' || !is_port(after.substr(1)))) return false;
    return true;
  }
  // An unbracketed value splits at its first colon, so a second colon lands in the port and fails
  // is_port.
  if (const size_t colon = rest.find(':'); colon != std::string_view::npos) {
    host = rest.substr(0, colon);
    port = rest.substr(colon + 1);
    if (!is_port(port)) return false;
  }
  if (host.empty()) return false;
  for (const char c : host) {
    if (!is_host_character(c)) return false;
  }
  return true;
}

}  // namespace

std::string proxy_option_help() {
  return "The proxy of every request, e.g. http://127.0.0.1:3128; '' for none (default: the "
         "proxy=\nline of tolvaren.conf, else http_proxy, https_proxy, all_proxy and no_proxy)";
}

std::string delay_option_help() {
  return "At least SECONDS (a decimal, e.g. 1.5) between the starts of two requests to the "
         "site\n(default: the request_delay= line of tolvaren.conf, else 0)";
}

std::optional<double> parse_request_delay(std::string_view value) {
  // Digits with at most one point; no sign, exponent, "inf" or "nan".
  if (value.empty() || value == ".") return std::nullopt;
  int points = 0;
  for (const char c : value) {
    if (c == '.') {
      ++points;
    } else if (c < '0' || c > '9') {
      return std::nullopt;
    }
  }
  // After the character check, from_chars must consume every byte or the value is refused.
  if (points > 1) return std::nullopt;
  double seconds = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
  if (error != std::errc() || end != value.data() + value.size()) return std::nullopt;
  // The upper bound comes from kMaxRequestDelaySeconds; zero is accepted.
  if (!std::isfinite(seconds) || seconds > kMaxRequestDelaySeconds) return std::nullopt;
  return seconds;
}

ProgramNetwork start_network(std::string_view program, const std::optional<std::string>& proxy_flag,
                             const std::optional<std::string>& delay_flag,
                             const EnvironmentLookup& env) {
  std::optional<std::string> proxy_line;
  std::optional<std::string> delay_line;
  std::string file_name;
  // An unknown settings path or a failed read leaves both lines unset, so only the flags apply and
  // file_name stays empty.
  if (const std::filesystem::path file = config_file_path(env); !file.empty()) {
    const SettingsRead read = read_settings_file(file);
    if (read.ok()) {
      proxy_line = setting_in_text(read.text, kProxySetting);
      delay_line = setting_in_text(read.text, kDelaySetting);
      file_name = utf8_of(file);
    }
  }
  ProgramNetwork network;
  const std::string prefix = std::string(program) + ": ";
  // refuse stores the message and returns a copy of network, so each return through it ends the
  // function with the refusal set.
  const auto refuse = [&](const std::string& what) {
    network.refusal = prefix + what + "\n";
    return network;
  };

  // A flag, even the empty one, takes precedence over the settings line; the empty value means no
  // proxy and passes usable_proxy.
  if (proxy_flag) {
    if (!usable_proxy(*proxy_flag)) return refuse("--proxy: not a proxy address");
    network.proxy = *proxy_flag;
  } else if (proxy_line) {
    if (!usable_proxy(*proxy_line)) {
      return refuse("the proxy= line of " + file_name + " is not a proxy address");
    }
    network.proxy = *proxy_line;
  }

  if (delay_flag) {
    const auto seconds = parse_request_delay(*delay_flag);
    if (!seconds) return refuse("--delay: " + *delay_flag + " is not a number of seconds from 0 to 3600");
    network.delay_seconds = *seconds;
  } else if (delay_line) {
    const auto seconds = parse_request_delay(*delay_line);
    if (!seconds) {
      return refuse("the request_delay= line of " + file_name +
                    " is not a number of seconds from 0 to 3600");
    }
    network.delay_seconds = *seconds;
  }
  return network;
}

}  // namespace tolvaren
