#include "http/proxy_choice.h"

#include <cstdlib>

#include "text/ascii_case.h"

namespace tolvaren {

namespace {

// A variable of the process's environment; empty when unset.
std::string_view environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// Whether a no_proxy list ("a.example, .b.example, 10.0.0.1", "*") names `host`: the host
// itself or a domain it is in.
bool excluded(std::string_view list, std::string_view host) {
  while (!list.empty()) {
    const size_t comma = list.find(',');
    std::string_view entry = list.substr(0, comma);
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    while (!entry.empty() && (entry.front() == ' ' || entry.front() == '\t')) entry.remove_prefix(1);
    while (!entry.empty() && (entry.back() == ' ' || entry.back() == '\t')) entry.remove_suffix(1);
    if (entry == "*") return true;
    if (entry.starts_with('.')) entry.remove_prefix(1);
    if (entry.empty()) continue;
    if (equals_ignoring_case(host, entry)) return true;
    if (host.size() > entry.size() && host[host.size() - entry.size() - 1] == '.' &&
        ends_with_ignoring_case(host, entry)) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::string http_proxy_for(const ProxyChoice& choice, std::string_view host) {
  switch (choice.kind) {
    case ProxyChoice::Kind::none: return "";
    case ProxyChoice::Kind::url: return choice.url;
    case ProxyChoice::Kind::environment: break;
  }
  std::string_view no_proxy = environment("no_proxy");
  if (no_proxy.empty()) no_proxy = environment("NO_PROXY");
  if (excluded(no_proxy, host)) return "";
  // As curl: only the lower-case http_proxy (the upper-case one can be set by a CGI request).
  for (const char* name : {"http_proxy", "all_proxy", "ALL_PROXY"}) {
    if (const std::string_view value = environment(name); !value.empty()) return std::string(value);
  }
  return "";
}

std::string proxy_host_port(std::string_view proxy) {
  bool https = false;
  if (const size_t end = proxy.find("://"); end != std::string_view::npos) {
    https = equals_ignoring_case(proxy.substr(0, end), "https");
    proxy.remove_prefix(end + 3);
  }
  proxy = proxy.substr(0, proxy.find('/'));
  if (const size_t at = proxy.rfind('@'); at != std::string_view::npos) proxy.remove_prefix(at + 1);
  if (proxy.empty()) return "";
  // A port after the host (after the brackets of an IPv6 address), else libcurl's default.
  const size_t close = proxy.starts_with('[') ? proxy.find(']') : 0;
  if (close == std::string_view::npos) return "";
  if (proxy.find(':', close) != std::string_view::npos) return std::string(proxy);
  return std::string(proxy) + (https ? ":443" : ":1080");
}

}  // namespace tolvaren
