// web_request against ordinary loopback servers (cpp-httplib): bodies, redirects, cookies,
// https with a certificate only this test trusts, and the proxy's reach.
#include <httplib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/raw_http_server.h"
#include "http/web_request.h"

namespace tolvaren {
namespace {

using testing::answer_with;
using testing::RawHttpServer;
using testing::RawRequest;

// Runs an httplib server on 127.0.0.1 for the lifetime of the object.
template <typename ServerType = httplib::Server>
class LoopbackServer {
 public:
  // Forwards any arguments to the server's constructor, so the SSL server variant can take its
  // certificate and key paths here.
  template <typename... Args>
  explicit LoopbackServer(Args&&... args) : server(std::forward<Args>(args)...) {}
  // Stopping the server makes listen_after_bind return, so the join below can finish; joining
  // before the server member is destroyed keeps the thread, whose lambda captures this, from
  // touching a dead object.
  ~LoopbackServer() {
    server.stop();
    if (thread_.joinable()) thread_.join();
  }
  // Call this only after every route is registered on server, since listening starts here; binding
  // on the calling thread fixes port_ before url() is used.
  void start() {
    port_ = server.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server.listen_after_bind(); });
    // Polls at most 500 times at 2 ms, about one second in all, so a request made right after
    // start() finds the server listening; if the server never reports running, start() returns
    // anyway and the test's requests fail.
    for (int i = 0; i < 500 && !server.is_running(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  std::string url(const std::string& path, const char* scheme = "http") const {
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(port_) + path;
  }
  int port() const { return port_; }

  // Public so a test can register routes and check is_valid() before start().
  ServerType server;

 private:
  // Stays 0 until start() binds.
  int port_ = 0;
  std::thread thread_;
};

// A body whose every byte depends on its offset, so a lost or swapped piece shows.
std::string patterned_body(size_t size) {
  std::string body(size, '\0');
  // Byte i is (i*7 + i/251) mod 256, so i = 0 gives 0 and i = 251 gives 1758 mod 256 = 222; the
  // i/251 term shifts the pattern every 251 bytes, so a piece moved by a multiple of 256 bytes
  // still differs.
  for (size_t i = 0; i < size; ++i) body[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return body;
}

TEST(WebRequestReply, BodiesArriveWholeAndInOrder) {
  LoopbackServer<> site;
  // The regex capture is the wanted size in bytes; the handler rebuilds the same pattern the test
  // compares against.
  site.server.Get(R"(/size/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
    response.set_content(patterned_body(std::stoul(request.matches[1])), "application/octet-stream");
  });
  site.start();
  // Sizes cover an empty body, one byte, both sides of 1024, and 12 << 20 = 12582912 bytes, a body
  // that must arrive over many reads.
  for (const size_t size : {size_t{0}, size_t{1}, size_t{1024}, size_t{1025}, size_t{12} << 20}) {
    WebRequestOptions options;
    options.url = site.url("/size/" + std::to_string(size));
    const Bytes body = web_request(options);
    EXPECT_EQ(body.data().size(), size);
    // EXPECT_TRUE rather than EXPECT_EQ keeps a failing 12 MiB comparison from being printed
    // whole.
    EXPECT_TRUE(body.data() == patterned_body(size)) << "size " << size;
    // rfind with start 0 only tests a prefix: the result is 0 exactly when the header text begins
    // with the status line.
    EXPECT_EQ(options.response_headers.bytes().rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
  }
}

TEST(WebRequestReply, ResponseHeadersEndAsTheBlockEndsAndStandInForAMissingLocation) {
  LoopbackServer<> site;
  site.server.Get("/", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("x", "text/plain");
  });
  site.start();
  WebRequestOptions options;
  options.url = site.url("/");
  web_request(options);
  const std::string& headers = options.response_headers.bytes();
  // The header block keeps its closing blank line.
  EXPECT_EQ(headers.substr(headers.size() - 4), "\r\n\r\n");
  // With no Location header in the reply, redirect_target receives the whole header block.
  EXPECT_EQ(options.redirect_target.bytes(), headers);

  // The first call wrote its completed header text back into request_headers, so that is cleared
  // to repeat the same request; the test then expects a redirect_target set beforehand to come
  // through unchanged.
  options.redirect_target = "kept";
  options.request_headers = Text();
  web_request(options);
  EXPECT_EQ(options.redirect_target.bytes(), "kept");
}

// GET /old sets a cookie and redirects with httplib's default status, which the tests below read
// as 302 Found; POST /old redirects with 302, POST /keep with 307, and /new records the method and
// body it received.
class Redirects : public ::testing::Test {
 protected:
  void SetUp() override {
    site.server.Get("/old", [](const httplib::Request&, httplib::Response& response) {
      response.set_header("Set-Cookie", "hop=1; path=/");
      response.set_redirect("/new");
    });
    site.server.Post("/old", [](const httplib::Request&, httplib::Response& response) {
      response.set_redirect("/new", 302);
    });
    site.server.Post("/keep", [](const httplib::Request&, httplib::Response& response) {
      response.set_redirect("/new", 307);
    });
    auto landing = [this](const httplib::Request& request, httplib::Response& response) {
      last_method = request.method;
      last_body = request.body;
      response.set_content("landed", "text/plain");
    };
    site.server.Get("/new", landing);
    site.server.Post("/new", landing);
    // start() comes after every route, as LoopbackServer requires.
    site.start();
  }

  LoopbackServer<> site;
  std::string last_method, last_body;
};

TEST_F(Redirects, AreFollowedToTheFinalResponse) {
  WebRequestOptions options;
  options.url = site.url("/old");
  EXPECT_EQ(web_request(options).view(), "landed");
  EXPECT_EQ(options.response_headers.bytes().rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
  // Headers and cookies are those of the final response only.
  EXPECT_EQ(options.new_cookies.bytes(), "");
  // The final response has no Location, so redirect_target again equals its header block.
  EXPECT_EQ(options.redirect_target.bytes(), options.response_headers.bytes());
}

TEST_F(Redirects, NoRedirectReturnsTheRedirectingResponse) {
  WebRequestOptions options;
  options.url = site.url("/old");
  // Stops after the first response instead of following its Location.
  options.no_redirect = true;
  web_request(options);
  EXPECT_EQ(options.response_headers.bytes().rfind("HTTP/1.1 302 Found\r\n", 0), 0u);
  // redirect_target holds the Location value as sent, here relative.
  EXPECT_EQ(options.redirect_target.bytes(), "/new");
  // Only the pair before the first ";" is kept: "hop=1; path=/" gives "hop=1".
  EXPECT_EQ(options.new_cookies.bytes(), "hop=1");
  // The landing handler never ran, so no second request was made.
  EXPECT_TRUE(last_method.empty());
}

TEST_F(Redirects, PostTurnsIntoGetOn302AndStaysPostOn307) {
  WebRequestOptions options;
  options.url = site.url("/old");
  // Method 1 sends POST with post_text as its body.
  options.method = 1;
  options.post_text = "a=1";
  EXPECT_EQ(web_request(options).view(), "landed");
  // On 302 the follow-up request is a GET and carries no body.
  EXPECT_EQ(last_method, "GET");
  EXPECT_EQ(last_body, "");

  WebRequestOptions keep;
  keep.url = site.url("/keep");
  keep.method = 1;
  keep.post_text = "a=1";
  EXPECT_EQ(web_request(keep).view(), "landed");
  // On 307 the method and the body are both kept.
  EXPECT_EQ(last_method, "POST");
  EXPECT_EQ(last_body, "a=1");
}

TEST(WebRequestReply, CookieLineIsNotCarriedToAnotherHost) {
  LoopbackServer<> other;
  std::string cookie_seen = "(no request)";
  other.server.Get("/", [&](const httplib::Request& request, httplib::Response& response) {
    cookie_seen = request.get_header_value("Cookie");
    response.set_content("other", "text/plain");
  });
  other.start();
  // The first server answers any request with a redirect to an absolute URL on the other server's
  // port.
  RawHttpServer first(answer_with("HTTP/1.1 302 Found\r\nLocation: " + other.url("/") +
                              "\r\nContent-Length: 0\r\n\r\n"));
  WebRequestOptions options;
  options.url = first.url("/");
  options.cookies = "sid=secret";
  EXPECT_EQ(web_request(options).view(), "other");
  // The first request carried a Cookie line built from options.cookies.
  EXPECT_NE(first.requests().at(0).find("\r\nCookie: sid=secret\r\n"), std::string::npos);
  // get_header_value gives "" when the header is absent; the "(no request)" start value tells that
  // apart from a request that never arrived.
  EXPECT_EQ(cookie_seen, "");
}

TEST(WebRequestReply, SetCookieLinesFillNewCookiesAndMergeIntoCookies) {
  LoopbackServer<> site;
  std::string cookie_sent;
  site.server.Get("/", [&](const httplib::Request& request, httplib::Response& response) {
    cookie_sent = request.get_header_value("Cookie");
    response.set_header("Set-Cookie", "sid=abc; path=/");
    response.set_header("Set-Cookie", "lang=zh; path=/; HttpOnly");
    response.set_content("ok", "text/plain");
  });
  site.server.Get("/bare", [](const httplib::Request&, httplib::Response& response) {
    response.set_header("Set-Cookie", "bare=1");
    response.set_content("ok", "text/plain");
  });
  site.start();

  WebRequestOptions options;
  options.url = site.url("/");
  options.cookies = "old=1";
  web_request(options);
  EXPECT_EQ(cookie_sent, "old=1");
  // new_cookies lists each Set-Cookie pair in arrival order, joined by ";" without a space.
  EXPECT_EQ(options.new_cookies.bytes(), "sid=abc;lang=zh");
  // cookies becomes the new pairs followed by the old ones, joined by "; ".
  EXPECT_EQ(options.cookies.bytes(), "sid=abc; lang=zh; old=1");

  // A Set-Cookie line without ";" after its pair gives nothing.
  WebRequestOptions bare;
  bare.url = site.url("/bare");
  web_request(bare);
  EXPECT_EQ(bare.new_cookies.bytes(), "");
}

// A key and a self-signed certificate for 127.0.0.1, made for this test run only.
class Https : public ::testing::Test {
 protected:
  // Runs once for the suite; the process id in the directory name keeps concurrent test processes
  // from sharing files.
  static void SetUpTestSuite() {
    directory_ = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                           ("tolvaren-tls-" + std::to_string(::getpid())));
    std::filesystem::create_directories(*directory_);
    const std::string command =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 "
        "-subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout " +
        key().string() + " -out " + cert().string() + " >/dev/null 2>&1";
    // Fails the suite when the command exits nonzero, for example when openssl is not installed.
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  static void TearDownTestSuite() {
    std::filesystem::remove_all(*directory_);
    delete directory_;
  }
  static std::filesystem::path key() { return *directory_ / "key.pem"; }
  static std::filesystem::path cert() { return *directory_ / "cert.pem"; }

  // Heap-allocated in SetUpTestSuite and deleted in TearDownTestSuite, so it is set only while the
  // suite runs.
  static std::filesystem::path* directory_;
};
std::filesystem::path* Https::directory_ = nullptr;

TEST_F(Https, TrustedCertificateGivesTheBodyAndAnUntrustedOneNothing) {
  // The paths returned by cert() and key() live until the constructor returns, so their c_str()
  // pointers stay valid for it.
  LoopbackServer<httplib::SSLServer> site(cert().c_str(), key().c_str());
  // is_valid() is false when the certificate or key could not be loaded.
  ASSERT_TRUE(site.server.is_valid());
  site.server.Get("/secure", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("over tls", "text/plain");
  });
  site.start();

  WebRequestOptions trusted;
  trusted.url = site.url("/secure", "https");
  // Trusting the generated certificate through ca_file applies to this request only.
  trusted.ca_file = cert().string();
  EXPECT_EQ(web_request(trusted).view(), "over tls");

  WebRequestOptions untrusted;
  untrusted.url = site.url("/secure", "https");
  // Without ca_file the self-signed certificate fails verification and the call returns an empty
  // body.
  EXPECT_TRUE(web_request(untrusted).empty());
}

TEST_F(Https, SuppliedProxyIsNotUsedForHttps) {
  LoopbackServer<httplib::SSLServer> site(cert().c_str(), key().c_str());
  site.server.Get("/", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("direct", "text/plain");
  });
  site.start();
  // A raw server posing as the proxy; a reply of "proxy" would show the request went through it.
  RawHttpServer proxy(answer_with("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nproxy"));

  WebRequestOptions options;
  options.url = site.url("/", "https");
  options.ca_file = cert().string();
  options.proxy = "127.0.0.1:" + std::to_string(proxy.port());
  EXPECT_EQ(web_request(options).view(), "direct");
  // The proxy recorded no request at all.
  EXPECT_TRUE(proxy.requests().empty());
}

}  // namespace
}  // namespace tolvaren
