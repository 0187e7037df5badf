/*
 * Checks site values against the HOST[:PORT] rule and picks the site from the first source that is
 * set. site_value_problem first rejects on whole-value checks: empty, scheme, blanks, control or
 * non-ASCII bytes, path, '@' and IPv6. It then splits at the single colon. The host must be a
 * dotted quad when its last label looks numeric, and a host name otherwise; then the port is
 * checked. choose_site stops at the first source present and passes its value to checked. checked
 * turns a problem into one error line that names the source and shows the value with control bytes
 * escaped.
 */
#include "settings/site_choice.h"

#include <algorithm>
#include <cstdio>

#include "files/file_system.h"
#include "settings/settings_file.h"

namespace tolvaren {

namespace {

constexpr std::string_view kSiteVariable = "TOLVAREN_SITE";
constexpr std::string_view kSiteSetting = "site";

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_hex_digit(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool all_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), is_digit);
}

// A decimal number from `low` to `high` without a leading zero.
bool is_decimal_in(std::string_view text, long low, long high) {
  // The five-digit limit covers 65535 and keeps the sum far from overflow. A lone "0" passes,
  // while "01" is refused.
  if (!all_digits(text) || text.size() > 5 || (text.size() > 1 && text.front() == '0')) return false;
  long value = 0;
  for (char c : text) value = value * 10 + (c - '0');
  return value >= low && value <= high;
}

bool is_dotted_quad(std::string_view host) {
  for (int part = 0; part < 4; ++part) {
    // The fourth part runs to the end of the text, so "1.2.3.4.5" fails on "4.5" and "1.2.3" fails
    // when part three finds no dot.
    const size_t dot = part < 3 ? host.find('.') : host.size();
    if (dot == std::string_view::npos || !is_decimal_in(host.substr(0, dot), 0, 255)) return false;
    // min keeps the last part from removing past the end.
    host.remove_prefix(std::min(dot + 1, host.size()));
  }
  return host.empty();
}

// Whether the host's last label (before a final dot) is a number, decimal or 0x-hexadecimal:
// then resolvers read the whole host as an IPv4 address in one of its old short forms.
bool looks_numeric(std::string_view host) {
  // A final dot is ignored: "1.2.3.4." is judged by "4".
  if (host.ends_with('.')) host.remove_suffix(1);
  const size_t dot = host.rfind('.');
  const std::string_view last = dot == std::string_view::npos ? host : host.substr(dot + 1);
  if (last.starts_with("0x") || last.starts_with("0X")) {
    // A bare "0x" counts as numeric, since all_of over nothing is true.
    return std::all_of(last.begin() + 2, last.end(), is_hex_digit);
  }
  // Example: "host.123" looks numeric, fails the dotted-quad check and is refused with the IPv4
  // message.
  return all_digits(last);
}

bool is_host_name(std::string_view name) {
  if (name.ends_with('.')) name.remove_suffix(1);  // the root's dot
  if (name.empty() || name.size() > 253) return false;
  size_t start = 0;
  // Looping while start is at most the size checks the label after the last dot; doubled dots like
  // "a..b" give an empty label and are refused.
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

// The value as it may be shown on one line: control bytes as \xNN.
std::string printable(std::string_view value) {
  std::string out;
  for (unsigned char c : value) {
    if (c < 0x20 || c == 0x7f) {
      char escaped[5];
      // Five bytes hold "\xNN" and its terminating zero.
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

SiteChoice checked(std::string value, std::string source) {
  SiteChoice choice;
  // The value is moved into the choice only after it passed.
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
    // Any byte from 0x80 up is refused, so UTF-8 names are refused.
    if (c >= 0x80) return "only ASCII host names are allowed";
  }
  if (value.find_first_of("/\\?#") != std::string_view::npos) return "a path is not allowed";
  if (value.find('@') != std::string_view::npos) return "user information is not allowed";
  // More than one colon is taken as IPv6, so even "a:b:c" gets this message.
  if (value.front() == '[' || std::count(value.begin(), value.end(), ':') > 1) {
    return "IPv6 addresses are not supported (a host name that resolves to one is)";
  }

  std::string_view host = value;
  std::optional<std::string_view> port;
  // At most one colon is left by now; everything after it is the port.
  if (const size_t colon = value.find(':'); colon != std::string_view::npos) {
    host = value.substr(0, colon);
    port = value.substr(colon + 1);
  }
  if (host.empty()) return "the host is missing";
  if (looks_numeric(host)) {
    if (!is_dotted_quad(host)) {
      return "an IPv4 address must be four numbers from 0 to 255 without leading zeros, "
             "e.g. 127.0.0.1";
    }
  } else if (!is_host_name(host)) {
    return "the host is not a valid host name";
  }
  // "example.org:" has a colon with nothing after it.
  if (port && port->empty()) return "the port after ':' is missing";
  if (port && !is_decimal_in(*port, 1, 65535)) {
    return "the port is not a number from 1 to 65535 (decimal digits, no leading zero)";
  }
  return std::nullopt;
}

SiteChoice choose_site(const std::optional<std::string>& flag, const EnvironmentLookup& env,
                       std::string_view built_in) {
  // A given flag is always checked, even when empty, so an empty --site is refused rather than
  // skipped.
  if (flag) return checked(*flag, "--site");
  // An unset variable looks up as null and is skipped; a set but empty one is refused as empty.
  if (const char* variable = env(std::string(kSiteVariable).c_str())) {
    return checked(variable, std::string(kSiteVariable));
  }
  // An empty config path skips the file entirely.
  if (const std::filesystem::path file = config_file_path(env); !file.empty()) {
    const SettingsRead read = read_settings_file(file);
    // A missing file reads as ok, so it falls through to the built-in site.
    if (!read.ok()) {
      SiteChoice choice;
      choice.error = "the settings file " + printable(utf8_of(file)) +
                     " cannot be read: " + describe_settings_failure(read);
      choice.settings_unreadable = true;
      return choice;
    }
    if (const auto site = setting_in_text(read.text, kSiteSetting)) {
      return checked(*site, "the site= line of " + printable(utf8_of(file)));
    }
  }
  SiteChoice choice;
  // The built-in host is used without the check.
  choice.host = std::string(built_in);
  choice.source = "built in";
  return choice;
}

}  // namespace tolvaren
