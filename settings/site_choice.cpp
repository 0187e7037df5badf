#include "settings/site_choice.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace tolvaren {

namespace {

constexpr std::string_view kSiteVariable = "TOLVAREN_SITE";
// A configuration file bigger than this is not one; it is not read.
constexpr std::uintmax_t kMaxConfigBytes = 1 << 20;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::optional<std::string> port_problem(std::string_view port) {
  if (port.empty()) return "the port after ':' is missing";
  if (port.size() > 5) return "the port is not a number from 1 to 65535";
  long value = 0;
  for (char c : port) {
    if (!is_digit(c)) return "the port is not a number from 1 to 65535";
    value = value * 10 + (c - '0');
  }
  if (value < 1 || value > 65535) return "the port is not a number from 1 to 65535";
  return std::nullopt;
}

bool is_host_name(std::string_view name) {
  if (name.empty() || name.size() > 253) return false;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find('.', start);
    if (end == std::string_view::npos) end = name.size();
    const std::string_view label = name.substr(start, end - start);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') {
      return false;
    }
    for (char c : label) {
      if (!is_alpha(c) && !is_digit(c) && c != '-' && c != '_') return false;
    }
    start = end + 1;
  }
  return true;
}

bool is_ipv4(const std::string& text) {
  in_addr address{};
  return inet_pton(AF_INET, text.c_str(), &address) == 1;
}

bool is_ipv6(const std::string& text) {
  in6_addr address{};
  return inet_pton(AF_INET6, text.c_str(), &address) == 1;
}

// The value as it may be shown on one line: control bytes as \xNN.
std::string printable(std::string_view value) {
  std::string out;
  for (unsigned char c : value) {
    if (c < 0x20 || c == 0x7f) {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string_view trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

SiteChoice checked(std::string value, std::string source) {
  SiteChoice choice;
  if (const auto problem = site_value_problem(value)) {
    choice.error = "the site \"" + printable(value) + "\" from " + source + " is refused: " +
                   *problem + " (expected HOST[:PORT], e.g. example.org or 127.0.0.1:8765)";
    return choice;
  }
  choice.host = std::move(value);
  choice.source = std::move(source);
  return choice;
}

}  // namespace

std::optional<std::string> site_value_problem(std::string_view value) {
  if (value.empty()) return "the value is empty";
  if (value.find("://") != std::string_view::npos) return "a scheme is not allowed";
  for (unsigned char c : value) {
    if (c == ' ' || c == '\t') return "spaces are not allowed";
    if (c < 0x20 || c == 0x7f) return "control characters are not allowed";
    if (c >= 0x80) return "only ASCII host names are allowed";
  }
  if (value.find_first_of("/\\?#") != std::string_view::npos) return "a path is not allowed";
  if (value.find('@') != std::string_view::npos) return "user information is not allowed";

  std::string_view host = value;
  std::optional<std::string_view> port;
  if (value.front() == '[') {
    const size_t close = value.find(']');
    if (close == std::string_view::npos) return "the IPv6 address lacks its closing ']'";
    host = value.substr(1, close - 1);
    const std::string_view rest = value.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return "only ':PORT' may follow the IPv6 address";
      port = rest.substr(1);
    }
    if (!is_ipv6(std::string(host))) return "the text in brackets is not an IPv6 address";
  } else {
    const size_t colon = value.find(':');
    if (colon != std::string_view::npos) {
      if (value.find(':', colon + 1) != std::string_view::npos) {
        return "an IPv6 address must stand in brackets, e.g. [::1]:8765";
      }
      host = value.substr(0, colon);
      port = value.substr(colon + 1);
    }
    if (host.empty()) return "the host is missing";
    const bool numeric = host.find_first_not_of("0123456789.") == std::string_view::npos;
    if (numeric && !is_ipv4(std::string(host))) return "the host is not an IPv4 address";
    if (!numeric && !is_host_name(host)) return "the host is not a valid host name";
  }
  if (port) return port_problem(*port);
  return std::nullopt;
}

std::optional<std::string> site_in_config_text(std::string_view text) {
  std::optional<std::string> site;
  std::istringstream lines{std::string(text)};
  for (std::string line; std::getline(lines, line);) {
    const std::string_view content = trim(line);
    if (content.empty() || content.front() == '#' || content.front() == ';') continue;
    const size_t equals = content.find('=');
    if (equals == std::string_view::npos) continue;
    if (trim(content.substr(0, equals)) != "site") continue;
    site = std::string(trim(content.substr(equals + 1)));
  }
  return site;
}

std::filesystem::path config_file_path(const EnvironmentLookup& env) {
  const char* xdg = env("XDG_CONFIG_HOME");
  std::filesystem::path folder;
  if (xdg != nullptr && xdg[0] == '/') {
    folder = xdg;
  } else {
    const char* home = env("HOME");
    if (home == nullptr || home[0] != '/') return {};
    folder = std::filesystem::path(home) / ".config";
  }
  return folder / "tolvaren" / "tolvaren.conf";
}

SiteChoice choose_site(const std::optional<std::string>& flag, const EnvironmentLookup& env,
                       std::string_view built_in) {
  if (flag) return checked(*flag, "--site");
  if (const char* variable = env(std::string(kSiteVariable).c_str())) {
    return checked(variable, std::string(kSiteVariable));
  }
  const std::filesystem::path file = config_file_path(env);
  std::error_code error;
  if (!file.empty() && std::filesystem::is_regular_file(file, error) &&
      std::filesystem::file_size(file, error) <= kMaxConfigBytes && !error) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (const auto site = site_in_config_text(text.str())) {
      return checked(*site, "the site= line of " + file.string());
    }
  }
  SiteChoice choice;
  choice.host = std::string(built_in);
  choice.source = "built in";
  return choice;
}

EnvironmentLookup process_environment() {
  return [](const char* name) -> const char* { return std::getenv(name); };
}

}  // namespace tolvaren
