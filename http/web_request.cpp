// web_request on libcurl. The request headers are the caller's text, completed with the default
// lines and handed to libcurl line for line; redirects are followed here, one fresh easy handle
// per hop, so that every hop gets the same header text, its own proxy choice (plain http only)
// and a scheme check. The transfer loop drives each hop on a multi handle of its own, with the
// caller's cancel flag and time-outs as stall policy. Without a pool no connection outlives its
// hop; with one, each hop's easy handle takes and leaves connections in a cache it leases from
// the pool for the hop.
#include "http/web_request.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "http/connection_pool.h"
#include "http/cookies.h"
#include "http/curl_handles.h"
#include "http/reply_info.h"
#include "http/request_target.h"
#include "http/transfer_loop.h"
#include "http/url.h"
#include "text/ascii_case.h"
#include "text/extract.h"
#include "text/huge_pages.h"

namespace tolvaren {

namespace {

constexpr const char* kDefaultAgent =
    "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1; Vemq; .NET CLR 2.0.50727; "
    ".NET CLR 3.0.04506.648; .NET CLR 3.5.21022)";
constexpr int32_t kNoResponseBlanks = 5000;
constexpr long kReceiveBufferSize = 256 * 1024;
// A header block beyond this is hostile; the exchange is abandoned.
constexpr size_t kMaxHeaderBlock = 1024 * 1024;
// A Content-Length is trusted for reserving memory only up to this.
constexpr int64_t kMaxReserve = int64_t{1} << 30;

// The user agent: the value of the caller's User-Agent line, else the default.
Text choose_agent(const Text& request_headers) {
  if (find_text(request_headers, "User-Agent:", 1, true) == kNotFound) return Text(kDefaultAgent);
  Text agent = trim_spaces(text_between(request_headers, "User-Agent:", "\r\n"));
  // Without a CR LF after it the line is taken as the whole header text.
  if (agent.empty()) agent = header_value(request_headers);
  return agent;
}

// Appends the default lines that the caller's text lacks (case-sensitive tests) and the Cookie
// line; the text never ends in CR LF.
void complete_request_headers(Text& headers, const Text& url, const Text& cookies) {
  if (find_text(headers, "Referer:") == kNotFound) {
    headers = headers.empty() ? concat_text({"Referer: ", url})
                              : concat_text({headers, "\r\nReferer: ", url});
  }
  if (find_text(headers, "Accept:") == kNotFound) {
    headers = concat_text({headers, "\r\nAccept: */*"});
  }
  if (find_text(headers, "Accept-Language:") == kNotFound) {
    headers = concat_text({headers, "\r\nAccept-Language: zh-cn"});
  }
  if (find_text(headers, "Content-Type:") == kNotFound) {
    headers = concat_text({headers, "\r\nContent-Type: application/x-www-form-urlencoded"});
  }
  if (!cookies.empty()) headers = concat_text({headers, "\r\nCookie: ", cookies});
}

bool is_https(const Text& url) { return text_left(to_lower(url), 5) == Text("https"); }

// The URL handed to libcurl: scheme, host and port as decomposed, then the object name.
std::string curl_url_for(const Text& url) {
  const bool secure = is_https(url);
  int32_t port = url_port(url);
  // An empty port (":" alone) means the scheme's default, as an unset port does.
  if (port == 0) port = secure ? 443 : 80;
  std::string out = secure ? "https://" : "http://";
  out += url_host(url).bytes();
  out += ':';
  out += std::to_string(port);
  out += encode_request_target(url_path(url).bytes());
  return out;
}

// One request of the exchange; a redirect makes another.
struct Hop {
  Text url;
  const char* verb;  // "GET" or "POST"
  bool send_body;
  bool send_credentials;  // false after a redirect to another host: no Cookie/Authorization
};

// What one hop brought back.
struct Reply {
  bool complete = false;        // the whole response arrived within every limit
  bool cancelled = false;       // the caller's cancel ended it
  bool response_came = false;   // at least a status line arrived
  bool proxy_refused = false;   // a proxy was in use and no connection to it came
  bool proxy_needs_password = false;  // the proxy answered 407
  ConnectFailure connect_failure = ConnectFailure::none;  // when no response came
  long status = 0;
  std::string headers;          // status line and header lines of the last response block
  std::string body;
  std::string redirect_url;     // where a redirect points, resolved against the hop's URL
};

// State shared with libcurl's callbacks during one hop.
struct Transfer {
  CURL* easy = nullptr;
  Reply* reply = nullptr;
  int64_t body_limit = 0;
  bool headers_ended = false;
  bool reserved = false;
};

size_t on_header_line(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::string_view line(data, size * count);
  // Each status line starts a new block: interim 1xx responses are dropped, and only the
  // final block is kept. Lines after the block (trailers) do not belong to it.
  if (line.substr(0, 5) == "HTTP/") {
    t.reply->headers.clear();
    t.reply->response_came = true;
    t.headers_ended = false;
  } else if (t.headers_ended || !t.reply->response_came) {
    return line.size();
  }
  // Lines are kept with CR LF line ends whatever the server used (some end them with a bare
  // LF), so that the block is CR LF separated and the header scan reads it line by line.
  std::string_view content = line;
  const bool ended = content.ends_with('\n');
  if (ended) content.remove_suffix(content.ends_with("\r\n") ? 2 : 1);
  if (t.reply->headers.size() + content.size() + 2 > kMaxHeaderBlock) return 0;
  t.reply->headers.append(content);
  if (ended) t.reply->headers.append("\r\n");
  if (ended && content.empty()) t.headers_ended = true;
  return line.size();
}

size_t on_body_bytes(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  size_t n = size * count;
  std::string& body = t.reply->body;
  // Beyond the limit the body keeps its first body_limit bytes and the transfer stops.
  const bool over_limit = static_cast<int64_t>(body.size() + n) > t.body_limit;
  if (over_limit) n = static_cast<size_t>(t.body_limit - static_cast<int64_t>(body.size()));
  if (!t.reserved) {
    // One allocation of the announced size: the body then grows without copies.
    t.reserved = true;
    const int64_t announced = curl::content_length(t.easy);
    if (announced > 0) {
      try {
        const AllocationMayFail may_fail;  // the reserve is only an optimisation
        reserve_on_huge_pages(
            body, static_cast<size_t>(std::min({announced, t.body_limit, kMaxReserve})));
      } catch (const std::bad_alloc&) {
        // Growing as the bytes come still works.
      }
    }
  }
  try {
    body.append(data, n);
  } catch (const std::bad_alloc&) {
    fatal_error("out of memory while receiving a response body");
  }
  return over_limit ? 0 : size * count;
}

// Adds the header text to `list` line by line, as libcurl is to send it.
bool fill_header_list(curl::HeaderList& list, const Text& header_text, bool send_credentials) {
  const TextArray lines = split_text(header_text, "\r\n");
  for (int32_t i = 1; i <= array_count(lines); ++i) {
    std::string line = lines[i].bytes();
    const size_t colon = line.find(':');
    // Not a header line (no name, or a stray CR or LF that would end it early): not sent.
    if (colon == std::string::npos || colon == 0) continue;
    if (line.find_first_of("\r\n") != std::string::npos) continue;
    if (!send_credentials && (starts_with_ignoring_case(line, "Cookie:") ||
                              starts_with_ignoring_case(line, "Authorization:"))) {
      continue;
    }
    // libcurl reads "Name:" without a value as "do not send Name"; "Name;" sends it empty.
    if (line.find_first_not_of(" \t", colon + 1) == std::string::npos) {
      line.resize(colon);
      line += ';';
    }
    if (!list.append(line.c_str())) return false;
  }
  // Headers libcurl would otherwise add of its own; these entries are never sent themselves.
  for (const char* suppressed : {"Accept:", "Expect:", "Content-Type:", "Proxy-Connection:"}) {
    if (!list.append(suppressed)) return false;
  }
  return true;
}

// Runs one hop to its end, a limit or a cancel; what arrived is in `reply`, whose `complete`
// stays false on every failure (set-up included).
void run_hop(CURL* easy, const Hop& hop, const WebRequestOptions& options, const Text& agent,
             int64_t body_limit, Reply& reply) {
  curl::HeaderList headers;
  curl::TransferLoop loop;
  if (!fill_header_list(headers, options.request_headers, hop.send_credentials)) return;

  const std::string target = curl_url_for(hop.url);
  Transfer transfer{easy, &reply, body_limit, false, false};
  const bool through_proxy = options.proxy.has_value() && !is_https(hop.url);
  std::optional<std::string> proxy = through_proxy ? options.proxy->bytes() : std::string();
  if (options.route) {
    switch (options.route->kind) {
      case ProxyChoice::Kind::none: proxy = std::string(); break;
      case ProxyChoice::Kind::environment: proxy.reset(); break;
      case ProxyChoice::Kind::url: proxy = options.route->url; break;
    }
  }
  // A named proxy: a failed connection is the proxy's. (The environment's may not apply to this
  // host, so a failure there stays the site's.)
  const bool proxy_in_use = proxy && !proxy->empty();

  curl::PoolLease lease(options.pool, easy);
  curl_easy_setopt(easy, CURLOPT_URL, target.c_str());
  curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L);
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  // An empty proxy also keeps libcurl from taking one from the environment; none set lets it.
  if (proxy) curl_easy_setopt(easy, CURLOPT_PROXY, proxy->c_str());
  curl_easy_setopt(easy, CURLOPT_USERAGENT, agent.bytes().c_str());
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header_line);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body_bytes);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
  if (!options.ca_file.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, options.ca_file.os_chars());
  if (hop.send_body) {
    const std::string& data = options.post_bytes.data();
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(data.size()));
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, data.c_str());
    if (std::string_view(hop.verb) != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, hop.verb);
  } else {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  }

  const curl::StallPolicy policy{options.connect_timeout, options.stall_timeout,
                                 options.stall_min_bytes};
  const CURLcode result = loop.run(easy, policy, options.cancel);
  lease.kept(loop.kept_socket());
  reply.cancelled = result == CURLE_ABORTED_BY_CALLBACK;
  reply.status = curl::response_status(easy);
  long connect_status = 0;
  curl_easy_getinfo(easy, CURLINFO_HTTP_CONNECTCODE, &connect_status);
  reply.proxy_needs_password = proxy_in_use && (connect_status == 407 || reply.status == 407);
  reply.proxy_refused = proxy_in_use && !reply.proxy_needs_password &&
                        (result == CURLE_COULDNT_CONNECT || result == CURLE_COULDNT_RESOLVE_PROXY ||
                         (connect_status != 0 && (connect_status < 200 || connect_status > 299)));
  if (result != CURLE_OK) {
    // Of the failures before any response, those that say why no connection came.
    const bool connect_failed = result == CURLE_COULDNT_RESOLVE_HOST ||
                                result == CURLE_COULDNT_CONNECT ||
                                result == CURLE_OPERATION_TIMEDOUT;
    if (!reply.response_came && connect_failed) {
      reply.connect_failure = curl::connect_failure(easy, result);
    }
    return;
  }
  reply.complete = true;
  const char* redirect = nullptr;
  if (curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &redirect) == CURLE_OK && redirect != nullptr) {
    reply.redirect_url = redirect;
  }
}

bool is_followed_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool same_origin(const Text& a, const Text& b) {
  return url_host(a) == url_host(b) && url_port(a) == url_port(b) && is_https(a) == is_https(b);
}

// Reads the final response's header block into the out fields and merges the cookies.
void scan_response_headers(WebRequestOptions& options) {
  std::string new_cookies;
  const TextArray lines = split_text(options.response_headers, "\r\n");
  for (int32_t i = 1; i <= array_count(lines); ++i) {
    const Text& line = lines[i];
    if (find_text(line, "Location:") != kNotFound) options.redirect_target = header_value(line);
    if (find_text(line, "Set-Cookie") != kNotFound) {
      new_cookies.append(trim_spaces(text_between(line, "Set-Cookie:", ";")).bytes()).append("; ");
    }
  }
  if (new_cookies.size() >= 2) new_cookies.resize(new_cookies.size() - 2);
  options.new_cookies = Text(std::move(new_cookies));
  if (options.redirect_target.empty()) options.redirect_target = to_text(options.response_headers);
  merge_cookies(options.cookies, options.new_cookies);
}

}  // namespace

Bytes web_request(WebRequestOptions& options) {
  curl::Easy easy = curl::make_http_easy(kReceiveBufferSize);
  if (!easy) return Bytes();

  const Text agent = choose_agent(options.request_headers);
  complete_request_headers(options.request_headers, options.url, options.cookies);
  const bool send_body = options.method != 0;
  if (send_body && options.post_bytes.empty()) options.post_bytes = to_bytes(options.post_text);
  const int64_t body_limit = std::clamp<int64_t>(
      options.max_body.value_or(std::numeric_limits<int32_t>::max()), 0,
      std::numeric_limits<int32_t>::max());

  Hop hop{options.url, options.method == 1 ? "POST" : "GET", send_body, true};
  Reply reply;
  bool body_kept = false;
  options.ending = TransferEnd::no_response;
  options.connect_failure = ConnectFailure::none;
  for (int redirects = 0;; ++redirects) {
    if (options.cancel != nullptr && options.cancel->load()) {
      options.ending = TransferEnd::cancelled;
      break;
    }
    reply = Reply();
    run_hop(easy.get(), hop, options, agent, body_limit, reply);
    if (!reply.complete) {
      // A failed read keeps what arrived before it; a cancel keeps nothing.
      body_kept = !reply.cancelled;
      options.ending = reply.cancelled              ? TransferEnd::cancelled
                       : reply.proxy_needs_password ? TransferEnd::proxy_needs_password
                       : reply.proxy_refused        ? TransferEnd::proxy_refused
                       : reply.response_came        ? TransferEnd::cut_off
                                                    : TransferEnd::no_response;
      if (options.ending == TransferEnd::no_response) options.connect_failure = reply.connect_failure;
      break;
    }
    if (reply.proxy_needs_password) {
      options.ending = TransferEnd::proxy_needs_password;
      break;
    }
    if (options.no_redirect || !is_followed_redirect(reply.status) || reply.redirect_url.empty()) {
      body_kept = true;
      options.ending = TransferEnd::complete;
      break;
    }
    // Too many redirects, or one to another scheme: the redirecting response stays, its body
    // does not.
    if (redirects == kMaxRedirects || !is_http_address(reply.redirect_url)) {
      options.ending = TransferEnd::redirect_refused;
      break;
    }

    Text next(reply.redirect_url);
    const bool keep_method = reply.status == 307 || reply.status == 308;
    hop = Hop{next, keep_method ? hop.verb : "GET", keep_method && hop.send_body,
              hop.send_credentials && same_origin(options.url, next)};
    easy = curl::make_http_easy(kReceiveBufferSize);
    if (!easy) break;
  }

  options.status = reply.response_came ? reply.status : 0;
  options.response_headers =
      reply.response_came ? Text(std::move(reply.headers)) : blank_text(kNoResponseBlanks);
  scan_response_headers(options);
  return body_kept ? Bytes(std::move(reply.body)) : Bytes();
}

}  // namespace tolvaren
