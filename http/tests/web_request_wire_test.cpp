// web_request as seen on the wire: the exact request bytes, bodies sent, the proxy, and the
// faults a raw server can stage (stalls, a dead port, oversized headers and bodies).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "tests/support/raw_http_server.h"
#include "http/web_request.h"

namespace tolvaren {
namespace {

using testing::answer_with;
using testing::RawHttpServer;
using testing::RawRequest;
using namespace std::chrono_literals;

// The agent text sent when the caller's headers have no User-Agent line; tests compare it byte for
// byte.
constexpr const char* kDefaultAgent =
    "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1; Vemq; .NET CLR 2.0.50727; "
    ".NET CLR 3.0.04506.648; .NET CLR 3.5.21022)";
// A complete reply whose body is the two bytes "ok".
constexpr const char* kOkReply = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";

std::string host_line(const RawHttpServer& server) {
  return "Host: 127.0.0.1:" + std::to_string(server.port()) + "\r\n";
}

// The request's head without the request line and the Host line.
std::string header_lines(const std::string& request, const RawHttpServer& server) {
  // Index just past the request line's CR LF; the request must contain a full head for the finds
  // below.
  const size_t line_end = request.find("\r\n") + 2;
  // The length stops after the last header line's CR LF, so the blank line ending the head is
  // dropped.
  std::string head = request.substr(line_end, request.find("\r\n\r\n") + 2 - line_end);
  const std::string host = host_line(server);
  // The Host line is removed only when it comes first.
  if (head.compare(0, host.size(), host) == 0) head.erase(0, host.size());
  return head;
}

int count_of(const std::string& text, const std::string& piece) {
  int n = 0;
  // Searching again from at + 1 counts overlapping matches, so "aaa" holds "aa" twice.
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

TEST(WebRequestWire, DefaultCallSendsTheDefaultHeaderTextAndNothingElse) {
  RawHttpServer server(answer_with(kOkReply));
  WebRequestOptions options;
  // Percent escapes already in the URL must reach the server unchanged.
  options.url = server.url("/search.aspx?searchtype=0&Keyword=%B1%EA");
  EXPECT_EQ(web_request(options).view(), "ok");

  // The filled-in default text: Referer set to the request URL, lines joined by CR LF, no CR LF
  // after the last line; it is written back into request_headers.
  const std::string expected_headers = "Referer: " + options.url.bytes() +
                                       "\r\nAccept: */*\r\nAccept-Language: zh-cn\r\n"
                                       "Content-Type: application/x-www-form-urlencoded";
  EXPECT_EQ(options.request_headers.bytes(), expected_headers);
  ASSERT_EQ(server.requests().size(), 1u);
  // The exact request: request line, Host, User-Agent, the default lines and the blank line, with
  // no other header and no body.
  EXPECT_EQ(server.requests()[0],
            "GET /search.aspx?searchtype=0&Keyword=%B1%EA HTTP/1.1\r\n" + host_line(server) +
                "User-Agent: " + kDefaultAgent + "\r\n" + expected_headers + "\r\n\r\n");
}

// Header completion: the caller's text, the text written back into request_headers, and the
// lines on the wire after Host (libcurl's User-Agent line first when the caller wrote none).
struct CompletionRow {
  // Becomes the generated test's name suffix, so it must be a valid test name.
  const char* name;
  // Header text the caller sets before the call.
  const char* headers_in;
  const char* cookies;
  const char* headers_out;  // "{url}" stands for the request's URL
  const char* user_agent;   // the agent chosen; the default means the caller wrote none
};

class HeaderCompletion : public ::testing::TestWithParam<CompletionRow> {};

// Replaces each five-character "{url}" with url.
std::string with_url(std::string text, const std::string& url) {
  for (size_t at = text.find("{url}"); at != std::string::npos; at = text.find("{url}"))
    text.replace(at, 5, url);
  return text;
}

TEST_P(HeaderCompletion, SendsTheCompletedTextLineForLine) {
  const CompletionRow& row = GetParam();
  RawHttpServer server(answer_with(kOkReply));
  WebRequestOptions options;
  options.url = server.url("/p");
  options.request_headers = row.headers_in;
  options.cookies = row.cookies;
  EXPECT_EQ(web_request(options).view(), "ok");

  const std::string expected = with_url(row.headers_out, options.url.bytes());
  EXPECT_EQ(options.request_headers.bytes(), expected);
  ASSERT_EQ(server.requests().size(), 1u);
  // libcurl adds the agent's line only when the caller's text has none: one line either way.
  const bool caller_agent = std::string(row.user_agent) != kDefaultAgent;
  const std::string agent_line = caller_agent ? "" : std::string("User-Agent: ") + kDefaultAgent + "\r\n";
  // After Host, the wire must hold libcurl's agent line when it added one, then exactly the
  // completed text, then the CR LF ending its last line.
  EXPECT_EQ(header_lines(server.requests()[0], server), agent_line + expected + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Rows, HeaderCompletion,
    ::testing::Values(
        CompletionRow{"AgentLineAlone", "User-Agent: X", "",
                      "User-Agent: X\r\nReferer: {url}\r\nAccept: */*\r\nAccept-Language: zh-cn"
                      "\r\nContent-Type: application/x-www-form-urlencoded",
                      "X"},
        CompletionRow{"LowerCaseAgentThenMore", "user-agent: Y/1\r\nX-Extra: 1", "",
                      "user-agent: Y/1\r\nX-Extra: 1\r\nReferer: {url}\r\nAccept: */*\r\n"
                      "Accept-Language: zh-cn\r\nContent-Type: application/x-www-form-urlencoded",
                      "Y/1"},
        CompletionRow{"OwnReferer", "Referer: http://elsewhere/", "",
                      "Referer: http://elsewhere/\r\nAccept: */*\r\nAccept-Language: zh-cn\r\n"
                      "Content-Type: application/x-www-form-urlencoded",
                      kDefaultAgent},
        // The presence tests are case-sensitive: a lower-case accept line gets a second one.
        CompletionRow{"LowerCaseAccept", "accept: text/html", "",
                      "accept: text/html\r\nReferer: {url}\r\nAccept: */*\r\n"
                      "Accept-Language: zh-cn\r\nContent-Type: application/x-www-form-urlencoded",
                      kDefaultAgent},
        // The Cookie line is appended even when the caller wrote one.
        CompletionRow{"CookiesAppended", "Cookie: mine=1", "a=1; b=2",
                      "Cookie: mine=1\r\nReferer: {url}\r\nAccept: */*\r\nAccept-Language: zh-cn"
                      "\r\nContent-Type: application/x-www-form-urlencoded\r\nCookie: a=1; b=2",
                      kDefaultAgent}),
    [](const ::testing::TestParamInfo<CompletionRow>& info) { return info.param.name; });

TEST(WebRequestWire, EmptyHeaderValueTravelsAsAnEmptyHeader) {
  RawHttpServer server(answer_with(kOkReply));
  WebRequestOptions options;
  options.url = server.url("/");
  // A header with nothing after its colon, and a line with no colon at all.
  options.request_headers = "X-Empty:\r\nnot a header line";
  web_request(options);
  ASSERT_EQ(server.requests().size(), 1u);
  const std::string sent = server.requests()[0];
  // The empty header goes out as "X-Empty:" on a line of its own, and the colonless line is not
  // sent.
  EXPECT_NE(sent.find("\r\nX-Empty:\r\n"), std::string::npos) << sent;
  EXPECT_EQ(sent.find("not a header"), std::string::npos) << sent;
}

TEST(WebRequestWire, ForbiddenTargetBytesArePercentEncodedAndTheRestTravelsUnchanged) {
  RawHttpServer server(answer_with(kOkReply));
  WebRequestOptions options;
  // The target holds a space, two bytes above 0x7F, a ".." segment, punctuation some parsers
  // reject, the control bytes 0x01 and 0x7F, an existing escape and a fragment.
  options.url = server.url("/a b/\xB1\xEA/../c?q=\"<x>|{y}\\^`&t=\x01\x7F%41#frag");
  EXPECT_EQ(web_request(options).view(), "ok");
  ASSERT_EQ(server.requests().size(), 1u);
  const std::string sent = server.requests()[0];
  // Only the space, the high bytes and the control bytes become %XX; the punctuation and ".."
  // travel as written, %41 is not decoded again and the fragment is never sent.
  EXPECT_EQ(sent.substr(0, sent.find("\r\n")),
            "GET /a%20b/%B1%EA/../c?q=\"<x>|{y}\\^`&t=%01%7F%41 HTTP/1.1");
}

TEST(WebRequestWire, PostSendsTheTextBodyAndFillsPostBytes) {
  RawHttpServer server(answer_with(kOkReply));
  WebRequestOptions options;
  options.url = server.url("/form");
  options.method = 1;
  // Six ASCII bytes plus two high bytes make the 8 bytes that Content-Length must report.
  options.post_text = "a=1&b=\xB1\xEA";
  EXPECT_EQ(web_request(options).view(), "ok");
  // post_bytes is filled from post_text byte for byte.
  EXPECT_EQ(options.post_bytes.view(), "a=1&b=\xB1\xEA");
  ASSERT_EQ(server.requests().size(), 1u);
  const std::string sent = server.requests()[0];
  EXPECT_EQ(sent.rfind("POST /form HTTP/1.1\r\n", 0), 0u) << sent;
  EXPECT_NE(sent.find("\r\nContent-Length: 8\r\n"), std::string::npos) << sent;
  EXPECT_EQ(sent.substr(sent.find("\r\n\r\n") + 4), "a=1&b=\xB1\xEA");
  // One Content-Type only, the default line from request_headers, and no second one added for the
  // form body.
  EXPECT_EQ(count_of(sent, "Content-Type:"), 1);
  EXPECT_EQ(sent.find("Expect:"), std::string::npos);
}

TEST(WebRequestWire, MethodTwoSendsABodyWithGetAndPostBytesWinOverPostText) {
  RawHttpServer server(answer_with(kOkReply));
  WebRequestOptions options;
  options.url = server.url("/q");
  // Method 2 keeps GET as the verb but still sends a body.
  options.method = 2;
  options.post_text = "ignored";
  // The embedded NUL makes this a four-byte body, showing the body is sent by length; post_bytes
  // is used and post_text ignored.
  options.post_bytes = Bytes(std::string("b\0in", 4));
  EXPECT_EQ(web_request(options).view(), "ok");
  ASSERT_EQ(server.requests().size(), 1u);
  const std::string sent = server.requests()[0];
  EXPECT_EQ(sent.rfind("GET /q HTTP/1.1\r\n", 0), 0u) << sent;
  EXPECT_EQ(sent.substr(sent.find("\r\n\r\n") + 4), std::string("b\0in", 4));
}

TEST(WebRequestWire, LargePostBodyGoesWithoutExpectContinue) {
  RawHttpServer server(answer_with(kOkReply));
  WebRequestOptions options;
  options.url = server.url("/big");
  options.method = 1;
  // 3 << 20 = 3145728 bytes; the body must still go out in full without an Expect header.
  options.post_bytes = Bytes(std::string(3 << 20, 'p'));
  EXPECT_EQ(web_request(options).view(), "ok");
  ASSERT_EQ(server.requests().size(), 1u);
  const std::string sent = server.requests()[0];
  EXPECT_EQ(sent.find("Expect:"), std::string::npos);
  EXPECT_EQ(sent.size() - (sent.find("\r\n\r\n") + 4), size_t{3} << 20);
}

TEST(WebRequestWire, SuppliedProxyCarriesPlainHttpRequests) {
  RawHttpServer proxy(answer_with("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nvia proxy"));
  WebRequestOptions options;
  // A .invalid name never resolves, so an answer shows the request went through the proxy.
  options.url = "http://tolvaren.invalid:8080/page?x=1";
  options.proxy = "127.0.0.1:" + std::to_string(proxy.port());
  EXPECT_EQ(web_request(options).view(), "via proxy");
  ASSERT_EQ(proxy.requests().size(), 1u);
  const std::string sent = proxy.requests()[0];
  // Through the proxy, the request line carries the absolute URL, port and query included.
  EXPECT_EQ(sent.rfind("GET http://tolvaren.invalid:8080/page?x=1 HTTP/1.1\r\n", 0), 0u) << sent;
  EXPECT_EQ(sent.find("Proxy-Connection"), std::string::npos) << sent;
}

TEST(WebRequestWire, DeadPortGivesEmptyBodyAndBlankHeaders) {
  int port = 0;
  { RawHttpServer gone(answer_with("")); port = gone.port(); }
  WebRequestOptions options;
  options.url = "http://127.0.0.1:" + std::to_string(port) + "/";
  // Cookie text with spaces around "=" and none after ";".
  options.cookies = "a = 1;b=2";
  EXPECT_TRUE(web_request(options).empty());
  // After a failed connection, response_headers and redirect_target each hold 5000 spaces.
  EXPECT_EQ(options.response_headers.bytes(), std::string(5000, ' '));
  EXPECT_EQ(options.redirect_target.bytes(), std::string(5000, ' '));
  EXPECT_EQ(options.new_cookies.bytes(), "");
  // The cookie text is rewritten even when the request fails: "a = 1;b=2" becomes "a=1; b=2".
  EXPECT_EQ(options.cookies.bytes(), "a=1; b=2");
}

TEST(WebRequestWire, ServerThatNeverAnswersIsAbandonedAfterTheStallTime) {
  // The handler keeps the connection open and never answers; it runs only when a request arrives,
  // after server is fully built.
  RawHttpServer server([&server](const RawRequest&, int fd) { server.hold(fd); });
  WebRequestOptions options;
  options.url = server.url("/");
  // With no byte received for 300 ms the call gives up.
  options.stall_timeout = 300ms;
  EXPECT_TRUE(web_request(options).empty());
  EXPECT_EQ(options.response_headers.bytes(), std::string(5000, ' '));
}

// A read that fails on the way keeps the bytes that came before the failure.
struct BrokenRead {
  const char* name;
  std::function<void(const RawHttpServer&, int fd)> reply;
  std::string body;  // what the call returns
};

TEST(WebRequestWire, BodyCutOffOnTheWayKeepsWhatArrived) {
  // Announces 100 body bytes; every case sends fewer.
  const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n";
  const BrokenRead cases[] = {
      {"stalls half-way",
       [&](const RawHttpServer& server, int fd) {
         RawHttpServer::send_all(fd, head + "0123456789");
         server.hold(fd);
       },
       "0123456789"},
      {"closes before the announced length",
       [&](const RawHttpServer&, int fd) { RawHttpServer::send_all(fd, head + "short"); }, "short"},
      {"resets after part of the body",
       [&](const RawHttpServer&, int fd) {
         RawHttpServer::send_all(fd, head + "before the reset");
         std::this_thread::sleep_for(50ms);  // the client has the bytes
         RawHttpServer::reset_on_close(fd);
       },
       "before the reset"},
      {"stalls before the body", [&](const RawHttpServer& server, int fd) {
         RawHttpServer::send_all(fd, head);
         server.hold(fd);
       },
       ""},
  };
  // Each case gets its own server; the handler captures c by reference, which lives through the
  // iteration.
  for (const BrokenRead& c : cases) {
    SCOPED_TRACE(c.name);
    RawHttpServer server([&](const RawRequest&, int fd) { c.reply(server, fd); });
    WebRequestOptions options;
    options.url = server.url("/");
    options.stall_timeout = 300ms;
    // The body is whatever arrived before the failure, and in every case the headers are the full
    // announced block.
    EXPECT_EQ(web_request(options).data(), c.body);
    EXPECT_EQ(options.response_headers.bytes(), head);
  }
}

// A byte every 100 ms never trips the 300 ms no-byte rule, but stays under a floor of 100 bytes
// per 300 ms: the call ends, with the bytes that trickled in.
TEST(WebRequestWire, TrickleBelowTheFloorEndsTheCallWithWhatTrickledIn) {
  // Forty bytes at one per 100 ms would take about 4 s, well beyond the stall window.
  const std::string rest(40, 't');
  RawHttpServer server([&](const RawRequest&, int fd) {
    RawHttpServer::send_all(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nab");
    for (const char c : rest) {
      // Waits about 100 ms between bytes and stops early when either helper reports false.
      if (!server.wait_for_close(fd, 100ms) || !RawHttpServer::send_all(fd, std::string(1, c))) return;
    }
    server.hold(fd);
  });
  WebRequestOptions options;
  options.url = server.url("/");
  options.stall_timeout = 300ms;
  // At one byte per 100 ms only about 3 bytes arrive in each 300 ms window, far under the floor of
  // 100.
  options.stall_min_bytes = 100;
  const std::string body = web_request(options).data();
  EXPECT_GE(body.size(), 2u);
  EXPECT_LT(body.size(), 2 + rest.size());  // ended by the floor, not by the server
  // The body must be a prefix of what was sent, starting with "ab".
  EXPECT_EQ(("ab" + rest).rfind(body, 0), 0u) << body;
}

TEST(WebRequestWire, CancelAfterPartOfTheBodyGivesAnEmptyBody) {
  std::atomic<bool> cancel{false};
  RawHttpServer server([&](const RawRequest&, int fd) {
    RawHttpServer::send_all(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789");
    std::this_thread::sleep_for(100ms);
    // Raised after ten body bytes were sent; unlike a stall, a cancel returns an empty body rather
    // than the partial bytes.
    cancel = true;
    server.hold(fd);
  });
  WebRequestOptions options;
  options.url = server.url("/");
  options.cancel = &cancel;
  EXPECT_TRUE(web_request(options).empty());
}

TEST(WebRequestWire, CancelFromAnotherThreadEndsAHangingRequest) {
  RawHttpServer server([&server](const RawRequest&, int fd) { server.hold(fd); });
  std::atomic<bool> cancel{false};
  WebRequestOptions options;
  options.url = server.url("/");
  options.cancel = &cancel;
  // Raises the flag from another thread after 200 ms while the call waits for an answer.
  std::thread canceller([&cancel] {
    std::this_thread::sleep_for(200ms);
    cancel = true;
  });
  const auto started = std::chrono::steady_clock::now();
  EXPECT_TRUE(web_request(options).empty());
  canceller.join();
  // Without the cancel the call would wait out the 30 s stall time.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
}

TEST(WebRequestWire, AlreadyCancelledRequestSendsNothing) {
  RawHttpServer server(answer_with(kOkReply));
  // Already raised before the call, so no request reaches the server.
  std::atomic<bool> cancel{true};
  WebRequestOptions options;
  options.url = server.url("/");
  options.cancel = &cancel;
  EXPECT_TRUE(web_request(options).empty());
  EXPECT_TRUE(server.requests().empty());
}

TEST(WebRequestWire, HeaderBlockLargerThan5000BytesComesBackWhole) {
  std::string head = "HTTP/1.1 200 OK\r\n";
  for (int i = 0; i < 200; ++i) head += "X-Filler-" + std::to_string(i) + ": " + std::string(40, 'f') + "\r\n";
  head += "Set-Cookie: big=1; path=/\r\nContent-Length: 2\r\n\r\n";
  RawHttpServer server(answer_with(head + "ok"));
  WebRequestOptions options;
  options.url = server.url("/");
  EXPECT_EQ(web_request(options).view(), "ok");
  ASSERT_GT(head.size(), 5000u);
  EXPECT_EQ(options.response_headers.bytes(), head);
  // The Set-Cookie line sits after the first 5000 bytes and is still found.
  EXPECT_EQ(options.new_cookies.bytes(), "big=1");
}

TEST(WebRequestWire, InterimResponseAndTrailersStayOutOfTheHeaderBlock) {
  // A 100 Continue interim response, then a chunked final response whose last chunk carries a
  // trailer.
  RawHttpServer server(answer_with(
      "HTTP/1.1 100 Continue\r\n\r\n"
      "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
      "2\r\nok\r\n0\r\nX-Trailer: t\r\n\r\n"));
  WebRequestOptions options;
  options.url = server.url("/");
  EXPECT_EQ(web_request(options).view(), "ok");
  // Only the final response's head is kept; neither the interim response nor the trailer is added.
  EXPECT_EQ(options.response_headers.bytes(), "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
}

TEST(WebRequestWire, HeaderLinesEndedByBareLineFeedsComeBackCrLfSeparated) {
  // Every header line and the blank line end in a bare LF.
  RawHttpServer server(answer_with(
      "HTTP/1.1 302 Found\nLocation: /next\nSet-Cookie: a=1; path=/\nContent-Length: 2\n\nok"));
  WebRequestOptions options;
  options.url = server.url("/");
  options.no_redirect = true;
  EXPECT_EQ(web_request(options).view(), "ok");
  // Each line comes back ending in CR LF.
  EXPECT_EQ(options.response_headers.bytes(),
            "HTTP/1.1 302 Found\r\nLocation: /next\r\nSet-Cookie: a=1; path=/\r\n"
            "Content-Length: 2\r\n\r\n");
  // The header scan splits at CR LF, so each line is read on its own.
  EXPECT_EQ(options.redirect_target.bytes(), "/next");
  EXPECT_EQ(options.new_cookies.bytes(), "a=1");
}

TEST(WebRequestWire, BodyBeyondTheLimitIsCutToItsFirstMaxBodyBytes) {
  std::string body(2000, 'b');
  // Every seventh byte becomes a digit taken from its offset modulo 10, so a cut at the wrong
  // place shows.
  for (size_t i = 0; i < body.size(); i += 7) body[i] = static_cast<char>('0' + i % 10);
  // The same 2000 bytes framed three ways: by Content-Length, by closing the connection, and as
  // two chunks of 0x3e8 = 1000 bytes.
  RawHttpServer announced(answer_with("HTTP/1.1 200 OK\r\nContent-Length: 2000\r\n\r\n" + body));
  RawHttpServer unannounced(answer_with("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body));
  RawHttpServer chunked(answer_with("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                    "3e8\r\n" + body.substr(0, 1000) + "\r\n"
                                    "3e8\r\n" + body.substr(1000) + "\r\n0\r\n\r\n"));
  struct Case {
    const RawHttpServer* server;
    int64_t max_body;
    size_t kept;
  };
  // Limits under, one under and equal to 2000; 1500 cuts inside the second chunk, and 0 keeps
  // nothing.
  const Case cases[] = {
      {&announced, 1000, 1000}, {&unannounced, 1000, 1000}, {&chunked, 1500, 1500},
      {&announced, 1999, 1999}, {&announced, 2000, 2000},   {&announced, 1, 1},
      {&unannounced, 0, 0},
  };
  for (const Case& c : cases) {
    WebRequestOptions options;
    options.url = c.server->url("/");
    options.max_body = c.max_body;
    // The body is exactly its first max_body bytes, whatever the framing.
    EXPECT_EQ(web_request(options).view(), body.substr(0, c.kept)) << "max_body " << c.max_body;
    EXPECT_EQ(options.response_headers.bytes().rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
  }
}

TEST(WebRequestWire, RedirectToAnotherSchemeIsNotFollowed) {
  RawHttpServer server(answer_with(
      "HTTP/1.1 302 Found\r\nLocation: ftp://127.0.0.1/file\r\nContent-Length: 4\r\n\r\nmove"));
  WebRequestOptions options;
  options.url = server.url("/");
  // An ftp Location is not followed, and the redirecting response's own body "move" is not
  // returned.
  EXPECT_TRUE(web_request(options).empty());
  EXPECT_EQ(options.redirect_target.bytes(), "ftp://127.0.0.1/file");
  // The server saw only the first request.
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST(WebRequestWire, EndlessRedirectsStopAtTheBound) {
  // Every request is redirected back to the same server.
  RawHttpServer server(answer_with("HTTP/1.1 302 Found\r\nLocation: /again\r\nContent-Length: 0\r\n\r\n"));
  WebRequestOptions options;
  options.url = server.url("/");
  EXPECT_TRUE(web_request(options).empty());
  // The first request plus kMaxRedirects follows gives kMaxRedirects + 1 requests before the call
  // gives up with an empty body.
  EXPECT_EQ(server.requests().size(), static_cast<size_t>(kMaxRedirects + 1));
  EXPECT_EQ(options.redirect_target.bytes(), "/again");
}

}  // namespace
}  // namespace tolvaren
