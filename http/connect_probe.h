// A look at whether the site can be reached at all, below HTTP: its name resolved and a TCP
// connection opened, then closed again without a request. Tells the three ways that fails
// apart, with the time each phase took.
#pragma once

#include <atomic>
#include <chrono>
#include <string>

#include "http/connect_failure.h"
#include "text/text.h"

namespace tolvaren {

struct ConnectProbe {
  ConnectFailure failure = ConnectFailure::unreachable;
  std::string address;                      // the IP address connected to (or tried); may be empty
  std::chrono::microseconds name_time{0};   // from the start until the name was resolved
  std::chrono::microseconds connect_time{0};  // from the start until the connection stood
  bool ok() const { return failure == ConnectFailure::none; }
};

// Resolves the host of `url` (http://HOST[:PORT]/, HOST a name, an IPv4 address or a bracketed
// IPv6 address) and opens a connection to it, within `timeout`; `cancel` (may be null) ends the
// wait early. Never sends a byte of HTTP and keeps no connection.
ConnectProbe probe_connection(const Text& url, std::chrono::milliseconds timeout,
                              const std::atomic<bool>* cancel);

}  // namespace tolvaren
