// Hostile page content for the workers: a page far over the size cap, a line built to make the
// hit pattern work hard, bad bytes inside a title, and download-page paths that try to lead the
// resolution to another host.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <string>
#include <vector>

#include "tests/faults/worker_rig.h"

namespace tolvaren::testing {
namespace {

long peak_rss_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void expect_search_failed(const Outcome& o) {
  EXPECT_EQ(o.messages, std::vector<Text>{Text(texts::kSearchFailed)});
  EXPECT_EQ(o.statuses, (std::vector<Text>{Text(texts::kSearching), Text(texts::kNothingFound)}));
  EXPECT_TRUE(o.rows.empty());
}

// 100 MiB sent without a length, so the cap is met while reading: the fetch stops at 64 MiB and
// the page is those 64 MiB. Hits at its start count; filler alone is a search without hits.
// The printed peak is the whole test process under the sanitizer.
TEST(PageFaults, AHundredMibPageWithoutALengthIsCutAtTheCap) {
  const std::string hits = hit_line("/1.html", "一") + hit_line("/2.html", "二");
  for (const bool with_hits : {true, false}) {
    SCOPED_TRACE(with_hits ? "hits, then filler" : "filler only");
    Rig rig;
    const std::string start = with_hits ? hits : "";
    rig.site.on(kSearchTarget, [start](Connection& c) {
      if (c.send(http_reply("200 OK", start, {}, -1))) c.stream(int64_t{100} << 20, 'x');
    });
    const long rss_before = peak_rss_kib();
    const Outcome o = rig.search(with_hits ? "100 MiB page, hits first" : "100 MiB page of filler");
    expect_clean_end(o);
    if (with_hits) {
      EXPECT_TRUE(o.messages.empty());
      const std::vector<std::pair<Text, Text>> rows = {
          {gbk("一"), Text(rig.site.host() + "/1.html")},
          {gbk("二"), Text(rig.site.host() + "/2.html")},
      };
      EXPECT_EQ(o.rows, rows);
    } else {
      expect_search_failed(o);
    }
    std::printf("[ fault    ] 100 MiB page: peak RSS %ld KiB (%ld KiB before the search)\n",
                peak_rss_kib(), rss_before);
  }
}

// A long line full of href=" and never an &#xD: a naive lazy scan from each href=" to the end
// of the line would be quadratic. The matcher passes over it in time linear in its length (6 MB
// here; four times as long takes about four times as long), so the hits on both sides count.
TEST(PageFaults, ALineFullOfHrefWithoutTheEndMarkerIsPassedOverAndTheHitsAroundItCount) {
  std::string line;
  for (int i = 0; i < 1'000'000; ++i) line += "href=\"";
  struct Case {
    const char* name;
    std::string page;
    size_t rows;
  };
  const Case cases[] = {
      {"6 MB line alone", line + "\n", 0},
      {"hits, the line, a hit",
       hit_line("/1.html", "一") + hit_line("/2.html", "二") + line + "\n" +
           hit_line("/3.html", "三"),
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.site.on(kSearchTarget, page(c.page));
    const Outcome o = rig.search(std::string("pathological hit line: ") + c.name);
    expect_clean_end(o);
    EXPECT_EQ(o.rows.size(), c.rows);
    if (c.rows == 0) expect_search_failed(o);
  }
}

// Bad UTF-8 inside a title: each bad sequence shows as "?" and the row is still listed.
TEST(PageFaults, InvalidUtf8InsideATitleShowsAsQuestionMarks) {
  Rig rig;
  rig.site.on(kSearchTarget, page(hit_line("/1.html", "坏\xFF字\xC3") + hit_line("/2.html", "好")));
  const Outcome o = rig.search("invalid UTF-8 inside a title");
  expect_clean_end(o);
  const std::vector<std::pair<Text, Text>> rows = {
      {gbk("坏?字?"), Text(rig.site.host() + "/1.html")},
      {gbk("好"), Text(rig.site.host() + "/2.html")},
  };
  EXPECT_EQ(o.rows, rows);
}

// The download page address is "http://" + the site host + "/" + the path from the detail page.
// Whatever the path holds, the request goes to the site host, as a path there.
TEST(PageFaults, AHostileDownloadPathNeverLeavesTheSiteHost) {
  HostileSite other("127.0.0.2");
  other.on_any(page(download_page("evil.example/x.exe")));
  const std::string elsewhere = other.host();
  struct Case {
    const char* name;
    std::string path;    // as it stands between open(' and ')
    std::string target;  // the request target the site receives
  };
  const std::string long_path(100 * 1024, 'a');
  const Case cases[] = {
      {"absolute URL", "http://" + elsewhere + "/x", "/http://" + elsewhere + "/x"},
      {"scheme-relative", "//" + elsewhere + "/x", "///" + elsewhere + "/x"},
      {"user-info trick", "@" + elsewhere + "/x", "/@" + elsewhere + "/x"},
      {"backslashes", "\\\\" + elsewhere + "\\x", "/\\\\" + elsewhere + "\\x"},
      {"dot segments", "../../../etc/passwd", "/../../../etc/passwd"},
      {"header injection", "x\r\nHost: " + elsewhere, "/x%0D%0AHost:%20" + elsewhere},
      {"100 KiB path", long_path, "/" + long_path},
  };
  for (const Case& c : cases) expect_download_path_stays_on_the_site(c.name, c.path, c.target);
  EXPECT_TRUE(other.requests().empty());
}

}  // namespace
}  // namespace tolvaren::testing
