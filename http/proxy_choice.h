// Which proxy a request goes through: none, the one the environment names (http_proxy,
// https_proxy, all_proxy, no_proxy, read by libcurl as curl reads them), or a given URL.
#pragma once

#include <string>
#include <string_view>

namespace tolvaren {

struct ProxyChoice {
  enum class Kind { none, environment, url };
  Kind kind = Kind::none;
  std::string url;  // for Kind::url: e.g. http://127.0.0.1:3128

  static ProxyChoice direct() { return {}; }
  static ProxyChoice from_environment() { return {Kind::environment, {}}; }
  static ProxyChoice through(std::string address) { return {Kind::url, std::move(address)}; }
  bool operator==(const ProxyChoice&) const = default;
};

// The proxy URL a plain http request to `host` (no port) goes through under `choice`; empty for
// none. For the environment's, as libcurl reads it: http_proxy, else all_proxy or ALL_PROXY,
// unless no_proxy or NO_PROXY names the host or a domain it is in ("*": every host).
std::string http_proxy_for(const ProxyChoice& choice, std::string_view host);

// "HOST:PORT" of a proxy URL ([SCHEME://][USER@]HOST[:PORT][/]), without the credentials; the
// port libcurl takes when none is given (443 for https, else 1080). Empty when it names no host.
std::string proxy_host_port(std::string_view proxy);

}  // namespace tolvaren
