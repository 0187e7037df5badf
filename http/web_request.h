// One complete HTTP exchange (GET or POST, http or https) with the program's own cookie
// handling: the caller's cookie string goes out as a "Cookie:" line and the response's
// "Set-Cookie" lines are merged back into it. Runs on libcurl, one new set of handles per call;
// the connection is new too unless a ConnectionPool is given.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>

#include "http/connect_failure.h"
#include "http/proxy_choice.h"
#include "text/text.h"

namespace tolvaren {

class ConnectionPool;

// How an exchange ended, for a caller that must tell a whole body from the part that arrived.
enum class TransferEnd {
  complete,          // the final response arrived whole within every limit
  no_response,       // nothing came: no connection, a refused or failed request, a time-out
  cut_off,           // a response began but ended early: a stall, a reset, a body over max_body
  cancelled,         // the caller's cancel ended it
  redirect_refused,  // too many redirects, or one to another scheme
  proxy_refused,     // the proxy of `route` could not be reached or refused the connection
  proxy_needs_password,  // the proxy answered 407: it wants credentials that were not given
};

// The arguments of `web_request`. Only `url` is required; "in/out" and "out" fields are
// written back by the call.
struct WebRequestOptions {
  Text url;                  // in: http or https URL; also the default "Referer" value
  int32_t method = 0;        // in: 1 POST, anything else GET; a body is sent unless 0
  Text post_text;            // in: body when post_bytes is empty, bytes unchanged
  Text cookies;              // in/out: sent as "Cookie:" when not empty; out: the merged string
  Text new_cookies;          // out: name=value of each Set-Cookie, joined by ";", no spaces
  Text request_headers;      // in/out: extra lines joined by CR LF; out: the header text sent
  Text redirect_target;      // in/out: last "Location:" value, else (when empty) the raw headers
  bool no_redirect = false;  // in: return a redirecting response instead of following it
  Bytes post_bytes;          // in/out: body to send; filled from post_text when a body is sent
  std::optional<Text> proxy;  // in: when supplied (even empty), plain http goes through it
  // in: the proxy of every request, http and https alike, when set; then `proxy` is not read.
  std::optional<ProxyChoice> route;
  Text response_headers;     // out: status and header lines of the final response, CR LF
                             // separated as received; 5000 blanks when no response came

  // Limits that keep a dead or hostile server from holding the caller.
  std::chrono::milliseconds connect_timeout{60'000};  // connection and TLS handshake
  std::chrono::milliseconds stall_timeout{30'000};    // no byte sent or received this long
  // A trickle also counts as a stall: once the first byte has come, each stall_timeout window
  // that moves fewer bytes than this ends the call. 1 leaves only the no-byte rule.
  int64_t stall_min_bytes = 1;
  std::optional<int64_t> max_body;  // a longer body is cut to its first max_body bytes
  const std::atomic<bool>* cancel = nullptr;  // when it turns true the call ends, empty body
  Text ca_file;  // PEM file of trusted certificate authorities; empty: the system's store
  // When given, each request of the call (redirects included) reuses an open connection of the
  // pool to the same scheme, host, port and proxy, and leaves its own there after a complete
  // response. None: each call opens its connections and closes them at its end.
  ConnectionPool* pool = nullptr;

  TransferEnd ending = TransferEnd::no_response;  // out: how the exchange ended
  long status = 0;  // out: the final response's status code, 0 when no status line came
  // out: for TransferEnd::no_response, why nothing came where the connection's own failure
  // tells it (a name without address, a refusal, a time-out); none otherwise.
  ConnectFailure connect_failure = ConnectFailure::none;
};

// Inclusive limit on redirects followed in one call; one more gives an empty body.
inline constexpr int kMaxRedirects = 10;

// Performs the exchange described by `options` and returns the body of the final response.
// When the transfer fails on the way (time-out, a stall or trickle, a broken or short
// transfer, a body over max_body), the body is what arrived before the failure, for max_body
// its first max_body bytes; often that is nothing, as when no connection came. Empty after a
// cancel, too many redirects or a redirect to another scheme than http/https. `ending` tells a
// cut-off body from a whole one. Blocks the calling thread; `options` belongs to it
// during the call.
Bytes web_request(WebRequestOptions& options);

}  // namespace tolvaren
