// The search and resolve workers against a site that refuses, stalls, drips, resets, loops,
// floods or answers garbage. Each case states what the user sees; every run must end within the
// shortened time-outs with g_lock free, and the sanitizer build checks that nothing leaked.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/faults/page_fault_handlers.h"
#include "tests/faults/worker_rig.h"

namespace tolvaren::testing {
namespace {

const std::string kResultsPage = "<html><body><ul>\n" + hit_line("/std/1.html", "GB 1-2001 第一") +
                                 hit_line("/std/2.html", "GB 2-2002 第二") +
                                 "</ul></body></html>\n";
const std::string kDetailTarget = "/std/1.html";
const std::string kDownloadTarget = "/down.aspx?id=1";
const std::string kDetailPage = detail_page("down.aspx?id=1");
const std::string kDownloadPage = download_page("files.example/f/1.pdf");
const char kAddress[] = "http://files.example/f/1.pdf";

std::vector<std::pair<Text, Text>> expected_rows(const std::string& host) {
  return {{gbk("GB 1-2001 第一"), Text(host + "/std/1.html")},
          {gbk("GB 2-2002 第二"), Text(host + "/std/2.html")}};
}

// ---- What the user sees ----

void expect_search_failed(const Outcome& o) {
  EXPECT_EQ(o.messages, std::vector<Text>{Text(texts::kSearchFailed)});
  EXPECT_EQ(o.statuses, (std::vector<Text>{Text(texts::kSearching), Text(texts::kNothingFound)}));
  EXPECT_TRUE(o.rows.empty());
}
void expect_search_listed(const Outcome& o, const std::string& host) {
  EXPECT_TRUE(o.messages.empty());
  EXPECT_EQ(o.statuses, (std::vector<Text>{Text(texts::kSearching), Text(texts::kSearchDone)}));
  EXPECT_EQ(o.rows, expected_rows(host));
}
void expect_resolve_failed(const Outcome& o, const char* message) {
  EXPECT_EQ(o.messages, std::vector<Text>{Text(message)});
  EXPECT_EQ(o.statuses, (std::vector<Text>{Text(texts::kResolving), Text(texts::kResolveFailed)}));
}
void expect_resolved(const Outcome& o, const char* address) {
  EXPECT_TRUE(o.messages.empty());
  EXPECT_EQ(o.statuses, (std::vector<Text>{Text(texts::kResolving), Text(address)}));
}

// ---- The faults ----

Handler drips_the_whole_reply(const std::string& page) {
  return [page](Connection& c) { c.drip(http_reply("200 OK", page), 1s); };
}

std::string filler_headers(size_t bytes) {
  std::string lines;
  for (int i = 0; lines.size() < bytes; ++i) {
    lines += "X-Filler-" + std::to_string(i) + ": " + std::string(100, 'f') + "\r\n";
  }
  return lines;
}

Handler with_20k_header_block(const std::string& page) {
  return [page](Connection& c) { c.send(http_reply("200 OK", page, filler_headers(20 * 1024))); };
}

Handler with_one_20k_header_line(const std::string& page) {
  return [page](Connection& c) {
    c.send(http_reply("200 OK", page, "X-Long: " + std::string(20 * 1024, 'l') + "\r\n"));
  };
}

Handler endless_header_block(const std::string&) {
  return [](Connection& c) {
    if (!c.send("HTTP/1.1 200 OK\r\n")) return;
    for (int i = 0; c.send("X-More-" + std::to_string(i) + ": " + std::string(100, 'm') + "\r\n");
         ++i) {
    }
  };
}

// An honest slow site: it thinks for a second (under the stall time), then sends the page
// padded to 16 KiB at 8 KiB/s, above the trickle floor.
Handler slow_but_steady(const std::string& page) {
  return [page](Connection& c) {
    std::this_thread::sleep_for(1s);
    const std::string body = page + "<!--" + std::string(16 * 1024 - page.size() - 7, '-') + "-->";
    if (!c.send(http_reply("200 OK", "", {}, static_cast<int64_t>(body.size())))) return;
    for (size_t at = 0; at < body.size(); at += 1024) {
      if (!c.send(body.substr(at, 1024))) return;
      std::this_thread::sleep_for(125ms);
    }
  };
}

Handler redirect_to_file_scheme(const std::string&) {
  return [](Connection& c) {
    c.send(http_reply("302 Found", "moved", "Location: file:///etc/passwd\r\n"));
  };
}

Handler server_error_with_the_page(const std::string& page) {
  return [page](Connection& c) { c.send(http_reply("500 Internal Server Error", page)); };
}

Handler invalid_utf8_around_the_markers(const std::string& page) {
  // Lone lead bytes, a stray continuation byte, an encoded surrogate, an overlong slash and
  // bytes UTF-8 never uses; none of them inside a marker or a title.
  const std::string bad = "\xC3 \x80 \xED\xA0\x80 \xC0\xAF \xFF\xFE\xF8\x88\x80\x80\x80\n";
  return [page, bad](Connection& c) { c.send(http_reply("200 OK", bad + page + bad)); };
}

Handler binary_garbage_with_nuls(const std::string& page) {
  std::string garbage("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16);
  uint32_t state = 7;
  for (int i = 0; i < 4096; ++i) {
    state = state * 1103515245 + 12345;
    garbage += static_cast<char>(state >> 24);
  }
  // The real page after the garbage: the text stops at the first NUL, so it is never seen.
  return [body = garbage + page](Connection& c) { c.send(http_reply("200 OK", body)); };
}

// How the worker reads what the site sent. A fetch that fails on the way leaves the bytes that
// arrived before the failure, often none.
enum class Reading {
  fetch_fails,      // an empty page: the failure message and status
  as_sent,          // the page as the site meant it
  without_markers,  // a page, but none of the markers: no hit, or a failed resolution step
};

struct FaultCase {
  const char* name;
  Fault fault;  // for Endpoint::site
  Reading reading;
  Endpoint endpoint = Endpoint::site;
  bool error_status = false;  // the page comes with a 5xx status
};

// The ports that fail before HTTP begins, for the length of one test.
struct DeadPorts {
  RefusingPort refusing;
  UnreachablePort unreachable;
  std::string host(Endpoint endpoint) const {
    return endpoint == Endpoint::refusing ? refusing.host() : unreachable.host();
  }
};

const FaultCase kFaultCases[] = {
    {"refused connection", {}, Reading::fetch_fails, Endpoint::refusing},
    {"connection never completes", {}, Reading::fetch_fails, Endpoint::unreachable},
    {"accepts and never answers", never_answers, Reading::fetch_fails},
    {"answers headers then stalls", headers_then_stalls, Reading::fetch_fails},
    // The trickle floor ends it after the first byte or two of the body.
    {"drips the body one byte a second", drips_the_body, Reading::without_markers},
    {"drips the whole reply one byte a second", drips_the_whole_reply, Reading::fetch_fails},
    {"resets early in the body", resets_early_in_the_body, Reading::without_markers},
    {"redirect loop", redirect_loop, Reading::fetch_fails},
    {"redirect to file:", redirect_to_file_scheme, Reading::fetch_fails},
    {"binary garbage with NUL bytes before the page", binary_garbage_with_nuls,
     Reading::without_markers},
    // Cut at the 64 MiB page cap: 64 MiB of filler.
    {"announces and sends 100 MiB", announces_100_mib, Reading::without_markers},
    {"endless header block", endless_header_block, Reading::fetch_fails},
    {"20 KiB header block", with_20k_header_block, Reading::as_sent},
    {"one 20 KiB header line", with_one_20k_header_line, Reading::as_sent},
    {"500 whose body is the page: its hits count", server_error_with_the_page, Reading::as_sent,
     Endpoint::site, true},
    {"invalid UTF-8 around the markers", invalid_utf8_around_the_markers, Reading::as_sent},
    {"thinks a second, then sends 16 KiB at 8 KiB/s", slow_but_steady, Reading::as_sent},
};

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

class WorkerFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(WorkerFaults, SearchShowsTheFailureOrTheHitsAndFreesTheLock) {
  const FaultCase& c = GetParam();
  Rig rig;
  DeadPorts dead;
  if (c.endpoint == Endpoint::site) {
    rig.site.on(kSearchTarget, c.fault(kResultsPage));
  } else {
    rig.view.set_site_host(Text(dead.host(c.endpoint)));
  }
  const Outcome o = rig.search(c.name);
  expect_clean_end(o);
  if (c.reading == Reading::as_sent) {
    expect_search_listed(o, rig.site.host());
  } else {
    // 没有内容，搜索失败！ then 没有搜索到内容，请更换关键词后重试！
    expect_search_failed(o);
  }
}

TEST_P(WorkerFaults, ResolveFailsAtTheDetailPageOrGoesOn) {
  const FaultCase& c = GetParam();
  Rig rig;
  DeadPorts dead;
  if (c.endpoint == Endpoint::site) rig.site.on(kDetailTarget, c.fault(kDetailPage));
  rig.site.on(kDownloadTarget, page(kDownloadPage));
  const std::string host = c.endpoint == Endpoint::site ? rig.site.host() : dead.host(c.endpoint);
  rig.view.set_site_host(Text(host));  // the detail page is asked of the site host only
  const Outcome o = rig.resolve(host + kDetailTarget, std::string(c.name) + " / detail page");
  expect_clean_end(o);
  // An error status makes the detail page no detail page, whatever its body holds.
  switch (c.error_status ? Reading::without_markers : c.reading) {
    case Reading::as_sent:
      expect_resolved(o, kAddress);
      break;
    case Reading::fetch_fails:
      // 第1次解析地址失败，请重试！ then 解析下载地址失败，错误代码001！
      expect_resolve_failed(o, texts::kDetailPageFailed);
      break;
    case Reading::without_markers:
      // No path to a download page: the first step fails, and nothing else is asked for (the
      // site root's first link is no document of this hit).
      expect_resolve_failed(o, texts::kDetailPageFailed);
      EXPECT_EQ(rig.site.requests().back(), kDetailTarget);
      break;
  }
}

TEST_P(WorkerFaults, ResolveFailsAtTheDownloadPageOrShowsTheAddress) {
  const FaultCase& c = GetParam();
  // Both pages lie on the site host: a dead one fails at the detail page already.
  if (c.endpoint != Endpoint::site) GTEST_SKIP() << "covered by the detail-page test";
  Rig rig;
  rig.site.on(kDetailTarget, page(kDetailPage));
  rig.site.on(kDownloadTarget, c.fault(kDownloadPage));
  const Outcome o =
      rig.resolve(rig.site.host() + kDetailTarget, std::string(c.name) + " / download page");
  expect_clean_end(o);
  switch (c.reading) {
    case Reading::as_sent:
      expect_resolved(o, kAddress);
      break;
    case Reading::fetch_fails:
      // 第2次解析地址失败，请重试！ then 解析下载地址失败，错误代码001！
      expect_resolve_failed(o, texts::kDownloadPageFailed);
      break;
    case Reading::without_markers:
      // No address on the page: a failed second step, never the bare scheme as an address.
      expect_resolve_failed(o, texts::kDownloadPageFailed);
      break;
  }
}

std::string case_name(const ::testing::TestParamInfo<FaultCase>& info) {
  std::string name;
  bool upper = true;
  for (const char* p = info.param.name; *p != '\0'; ++p) {
    const char ch = *p;
    if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9')) {
      name += upper && ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 32) : ch;
      upper = false;
    } else {
      upper = true;
    }
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Site, WorkerFaults, ::testing::ValuesIn(kFaultCases), case_name);

// ---- Pages cut off on the way: what arrived is read as a page ----

// A results page whose connection is reset after three complete hits and part of a fourth:
// the three are listed, the cut one (no end marker) is not, and the status says the list is
// not all of the page.
TEST(CutOffPages, SearchListsTheHitsBeforeTheReset) {
  std::string results = "<html><body><ul>\n";
  std::vector<std::pair<Text, Text>> rows;
  Rig rig;
  for (const char* n : {"1", "2", "3"}) {
    const std::string title = std::string("GB ") + n + "-2001 第" + n;
    results += hit_line(std::string("/std/") + n + ".html", title);
    rows.emplace_back(gbk(title), Text(rig.site.host() + "/std/" + n + ".html"));
  }
  const std::string fourth = hit_line("/std/4.html", "GB 4-2001 第四");
  const size_t kept = results.size() + fourth.find("&#xD");  // just before its end marker
  results += fourth + hit_line("/std/5.html", "GB 5-2001 第五") + "</ul></body></html>\n";
  rig.site.on(kSearchTarget, resets_after(results, kept));
  const Outcome o = rig.search("results page reset after three hits");
  expect_clean_end(o);
  EXPECT_TRUE(o.messages.empty());
  EXPECT_EQ(o.statuses,
            (std::vector<Text>{Text(texts::kSearching), Text(texts::kSearchIncomplete)}));
  EXPECT_EQ(o.rows, rows);
}

// A detail page cut off right after its path and a download page cut off right after the
// address's end marker: the resolution goes on and shows the address.
TEST(CutOffPages, ResolveShowsTheAddressThePagesHoldBeforeTheReset) {
  struct Case {
    const char* name;
    const std::string* target;
    const std::string* page;
    const char* cut_after;
  };
  const Case cases[] = {
      {"detail page", &kDetailTarget, &kDetailPage, "')"},
      {"download page", &kDownloadTarget, &kDownloadPage, "style=\"color"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.site.on(kDetailTarget, page(kDetailPage));
    rig.site.on(kDownloadTarget, page(kDownloadPage));
    const size_t kept = c.page->find(c.cut_after) + std::string_view(c.cut_after).size();
    rig.site.on(*c.target, resets_after(*c.page, kept));
    const Outcome o = rig.resolve(rig.site.host() + kDetailTarget,
                                  std::string(c.name) + " reset after the marker");
    expect_clean_end(o);
    expect_resolved(o, kAddress);
  }
}

}  // namespace
}  // namespace tolvaren::testing
