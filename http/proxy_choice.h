// Which proxy a request goes through: none, the one the environment names (http_proxy,
// https_proxy, all_proxy, no_proxy, read by libcurl as curl reads them), or a given URL.
#pragma once

#include <string>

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

}  // namespace tolvaren
