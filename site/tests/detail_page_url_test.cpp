#include "site/detail_page_url.h"

#include <gtest/gtest.h>

#include "http/url.h"

namespace tolvaren {
namespace {

constexpr char kSite[] = "127.0.0.1:18080";

struct Case {
  const char* cell;  // the row's column 1
  const char* url;   // the request address; "" for no request
};

TEST(DetailPageUrl, APathOnTheSiteHostIsRequestedThere) {
  const Case cases[] = {
      {"127.0.0.1:18080/std/1.html", "http://127.0.0.1:18080/std/1.html"},
      {"127.0.0.1:18080/", "http://127.0.0.1:18080/"},
      // The query may name other addresses; it stays the query.
      {"127.0.0.1:18080/d.html?ret=http://127.0.0.1:18081/x",
       "http://127.0.0.1:18080/d.html?ret=http://127.0.0.1:18081/x"},
      {"127.0.0.1:18080//other.example/x", "http://127.0.0.1:18080//other.example/x"},
      {"127.0.0.1:18080/@other.example/x", "http://127.0.0.1:18080/@other.example/x"},
      // Blanks and GBK stay as they are; the request encodes them.
      {"127.0.0.1:18080/a b/\xB1\xEA.html", "http://127.0.0.1:18080/a b/\xB1\xEA.html"},
      // A full address of the site itself, scheme and host in any case.
      {"http://127.0.0.1:18080/std/1.html", "http://127.0.0.1:18080/std/1.html"},
      {"HTTP://127.0.0.1:18080/std/1.html", "http://127.0.0.1:18080/std/1.html"},
  };
  for (const Case& c : cases) {
    const Text url = detail_page_url(Text(c.cell), Text(kSite));
    EXPECT_EQ(url, Text(c.url)) << c.cell;
    // Read back as the request reads it: the site's host and port, the cell's path.
    EXPECT_EQ(url_host(url, false, true), Text(kSite)) << c.cell;
    EXPECT_EQ(url_port(url), 18080) << c.cell;
  }
}

TEST(DetailPageUrl, AnythingButAPathOnTheSiteHostGivesNoRequest) {
  const Case cases[] = {
      {"127.0.0.1:18080:18081/d.html", ""},          // another port
      {"127.0.0.1:18080@other.example/x", ""},       // a user part before another host
      {"127.0.0.1:18080.other.example/x", ""},       // more host labels
      {"127.0.0.1:180801/x", ""},                    // a longer port
      {"127.0.0.1:18080?ret=http://h/x", ""},        // a query without a path
      {"127.0.0.1:18080http://other.example/3.html", ""},  // a full address as the link
      {"127.0.0.1:18080", ""},                       // the host alone
      {"127.0.0.1:18081/std/1.html", ""},            // another port of the same address
      {"other.example/std/1.html", ""},
      {"http://other.example/std/1.html", ""},
      {"http://127.0.0.1:18081/std/1.html", ""},
      {"https://127.0.0.1:18080/std/1.html", ""},    // another scheme, another port
      {"http://http://127.0.0.1:18080/x", ""},
      {" 127.0.0.1:18080/x", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(detail_page_url(Text(c.cell), Text(kSite)), Text(c.url)) << c.cell;
  }
}

TEST(DetailPageUrl, AHostWithoutPortAndAnEmptyHost) {
  EXPECT_EQ(detail_page_url(Text("example.org/a.html"), Text("example.org")),
            Text("http://example.org/a.html"));
  EXPECT_EQ(detail_page_url(Text("EXAMPLE.org/a.html"), Text("example.org")),
            Text("http://example.org/a.html"));
  EXPECT_EQ(detail_page_url(Text("example.org:8080/a.html"), Text("example.org")), Text(""));
  EXPECT_EQ(detail_page_url(Text("example.org.evil/a.html"), Text("example.org")), Text(""));
  EXPECT_EQ(detail_page_url(Text("/a.html"), Text("")), Text(""));
}

}  // namespace
}  // namespace tolvaren
