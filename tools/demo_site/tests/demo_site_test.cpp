/*
 * Tests keyword decoding and query parsing, the catalogue search, and a live demo site reached
 * through an HTTP client. DemoSiteServer starts a fresh site on an ephemeral port for each test.
 * The client is destroyed before the site, and destroying the site stops it and joins its thread.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <string>

#include "tools/demo_site/catalogue.h"
#include "tools/demo_site/demo_site.h"
#include "tools/demo_site/keyword.h"

namespace tolvaren::demo {
namespace {

TEST(DemoKeyword, DecodesBothEscapeForms) {
  struct Case {
    const char* escaped;
    const char* decoded;
  };
  const Case cases[] = {
      {"%20", " "},
      {"a%20b", "a b"},
      {"%u56FD%u5BB6", "国家"},
      {"%E9", "é"},                // %XX is U+00XX, not a raw byte
      {"%uD83D%uDE00", "😀"},      // a surrogate pair joins
      {"%uD83Dx", "\xEF\xBF\xBD" "x"},  // an unpaired surrogate becomes U+FFFD
      {"50%", "50%"},              // a "%" without digits stays
      {"%zz%u12", "%zz%u12"},
      {"a+b", "a+b"},
  };
  for (const Case& c : cases) EXPECT_EQ(decode_keyword(c.escaped), c.decoded) << c.escaped;
}

TEST(DemoKeyword, QueryValue) {
  EXPECT_EQ(query_value("/search.aspx?searchtype=0&Keyword=a%20b", "Keyword"), "a%20b");
  EXPECT_EQ(query_value("/search.aspx?Keyword=&x=1", "Keyword"), "");
  EXPECT_EQ(query_value("/search.aspx?Keywords=1", "Keyword"), "");
  EXPECT_EQ(query_value("/search.aspx", "Keyword"), "");
}

TEST(DemoCatalogue, SearchIgnoresAsciiCaseOnly) {
  EXPECT_EQ(search_catalogue("gb/t 90001").size(), 1u);
  // Three built-in titles contain "国家": 1003, 1005 and 1014. The test binary adds no standards, so
  // the counts depend only on the built-in list.
  EXPECT_EQ(search_catalogue("国家").size(), 3u);
  // Passes because every built-in title has a space between number and name.
  EXPECT_EQ(search_catalogue(" ").size(), catalogue().size());
  EXPECT_TRUE(search_catalogue("").empty());
  EXPECT_TRUE(search_catalogue("无此规范").empty());
}

class DemoSiteServer : public ::testing::Test {
 protected:
  void SetUp() override {
    site_ = start_demo_site(0);
    ASSERT_TRUE(site_);
    client_ = std::make_unique<httplib::Client>("127.0.0.1", site_->port());
  }
  std::unique_ptr<DemoSite> site_;
  std::unique_ptr<httplib::Client> client_;
};

TEST_F(DemoSiteServer, SearchListsHitsOnePerLine) {
  // The keyword decodes to "国家", which gives three hits. The page template has no other href, so
  // counting href=" counts the hit links.
  auto res = client_->Get("/search.aspx?searchtype=0&Keyword=%u56FD%u5BB6");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_NE(res->body.find("<a href=\"/std/1003.html\" target=\"_blank\" title=\"标题：GB/T "
                           "90023-2021 国家示范住宅通风设计规范&#xD;"),
            std::string::npos);
  size_t hits = 0;
  for (size_t p = res->body.find("href=\""); p != std::string::npos;
       p = res->body.find("href=\"", p + 1)) {
    ++hits;
  }
  EXPECT_EQ(hits, 3u);
}

TEST_F(DemoSiteServer, NoHitsIsAnEmpty404) {
  auto res = client_->Get("/search.aspx?searchtype=0&Keyword=zzzz");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 404);
  EXPECT_EQ(res->body, "");
}

TEST_F(DemoSiteServer, DetailDownloadAndFileChain) {
  auto detail = client_->Get("/std/1007.html");
  ASSERT_TRUE(detail);
  EXPECT_NE(detail->body.find("open('down.aspx?id=1007')"), std::string::npos);

  // The Host header is overridden, so the file link must carry it rather than the bound address.
  auto download = client_->Get("/down.aspx?id=1007", {{"Host", "site.example:81"}});
  ASSERT_TRUE(download);
  EXPECT_NE(download->body.find("href=\"http://site.example:81/files/1007.pdf\" style=\"color"),
            std::string::npos);

  auto file = client_->Get("/files/1007.pdf");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->status, 200);
  EXPECT_EQ(file->body.rfind("%PDF-", 0), 0u);
  // This site does not stall files, so the whole body arrives and matches Content-Length.
  EXPECT_EQ(file->get_header_value("Content-Length"), std::to_string(file->body.size()));
  EXPECT_EQ(file->get_header_value("Content-Disposition"),
            "attachment; filename=\"GB_T_90047-2016.pdf\"");
}

TEST_F(DemoSiteServer, UnknownPagesAre404) {
  // The cases are an unknown id, a non-numeric id (-1), an id absent from the catalogue, and a
  // path with no route.
  for (const char* path : {"/std/9999.html", "/down.aspx?id=x", "/files/1.pdf", "/nothing"}) {
    auto res = client_->Get(path);
    ASSERT_TRUE(res) << path;
    EXPECT_EQ(res->status, 404) << path;
  }
}

TEST(DemoSiteLifecycle, StopsRightAfterStartAndRefusesABusyPort) {
  auto first = start_demo_site(0);
  ASSERT_TRUE(first);
  // Binding an already busy port fails, because the site sets SO_REUSEADDR without SO_REUSEPORT.
  // The stop that follows relies on start_demo_site having waited for the accept loop.
  EXPECT_FALSE(start_demo_site(first->port()));
  first->stop();
  first->wait();
}

}  // namespace
}  // namespace tolvaren::demo
