// URL decomposition: every row gives host, host with port, port and path of one URL.
#include "http/url.h"

#include <gtest/gtest.h>

namespace tolvaren {
namespace {

struct UrlRow {
  const char* url;
  const char* host;
  const char* host_with_port;
  int32_t port;
  const char* path;
};

class UrlTable : public testing::TestWithParam<UrlRow> {};

TEST_P(UrlTable, DecomposesAsTheRowSays) {
  const UrlRow& row = GetParam();
  EXPECT_EQ(url_host(row.url).bytes(), row.host);
  EXPECT_EQ(url_host(row.url, false, true).bytes(), row.host_with_port);
  EXPECT_EQ(url_port(row.url), row.port);
  EXPECT_EQ(url_path(row.url).bytes(), row.path);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, UrlTable,
    testing::Values(
        UrlRow{"http://Std.Example.CN/search.aspx?searchtype=0&Keyword=abc", "std.example.cn",
               "std.example.cn", 80, "/search.aspx?searchtype=0&Keyword=abc"},
        UrlRow{"HTTP://Example.COM:8080/A/b?q=D", "example.com", "example.com:8080", 8080,
               "/A/b?q=D"},
        UrlRow{"https://h.example.org", "h.example.org", "h.example.org", 443, "/"},
        UrlRow{"https://srv:8443/x", "srv", "srv:8443", 8443, "/x"},
        UrlRow{"HTTPS://SRV/x", "srv", "srv", 443, "/x"},
        UrlRow{"example.com", "example.com", "example.com", 80, "/"},
        UrlRow{"example.com/a/b", "example.com", "example.com", 80, "/a/b"},
        // An empty port reads as to_integer of the empty text.
        UrlRow{"http://srv:/x", "srv", "srv:", 0, "/x"},
        // A scheme in the middle of the text starts the host.
        UrlRow{"a.example/?u=http://b.example/x", "b.example", "b.example", 80, "/x"},
        UrlRow{"", "", "", 80, "/"},
        // Path keeps its case, its fragment and any odd bytes; a one-letter host is not
        // mistaken for the "h" of the scheme.
        UrlRow{"http://H/A b#F", "h", "h", 80, "/A b#F"}));

TEST(UrlHost, ReduceToDomainKeepsTheLastTwoLabelsBeforeThePortIsCut) {
  EXPECT_EQ(url_host("http://a.b.example.com/", true).bytes(), "example.com");
  EXPECT_EQ(url_host("http://a.example.com:8080/", true).bytes(), "example.com");
  EXPECT_EQ(url_host("http://a.example.com:8080/", true, true).bytes(), "example.com:8080");
  EXPECT_EQ(url_host("http://localhost/", true).bytes(), "localhost");
  // The port travels with the last label, so a dotted port splits there too.
  EXPECT_EQ(url_host("http://a.b.c:1.5/", true, true).bytes(), "c:1.5");
}

TEST(UrlPort, NonDigitsAfterTheColonGiveWhatToIntegerGives) {
  EXPECT_EQ(url_port("http://srv:abc/"), 0);
  EXPECT_EQ(url_port("http://srv:99999/"), 99999);
  EXPECT_EQ(url_port("https://srv:/"), 0);
}

}  // namespace
}  // namespace tolvaren
