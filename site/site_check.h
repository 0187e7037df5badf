// The site check: the whole road once, with the site's real pages, for telling where it breaks.
// The site reached, the results page of a keyword and its hits, the first hit's detail page, its
// download page and the first bytes of the file. Each step keeps its figures and a kind of
// result; tolvaren-cli and the window word them.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "site/download_page.h"
#include "site/hit.h"
#include "site/page_fetch.h"

namespace tolvaren {

// The keyword the check searches for when none is given.
inline constexpr char kDefaultCheckKeyword[] = "GB";

// How many first bytes of the file the check asks for: enough to tell its kind and, for a web
// page, its title. Nothing more of the file is fetched.
inline constexpr int64_t kFileHeadBytes = 4096;

enum class CheckStep { site, results, detail_page, download_page, file };
inline constexpr CheckStep kCheckSteps[] = {CheckStep::site, CheckStep::results,
                                            CheckStep::detail_page, CheckStep::download_page,
                                            CheckStep::file};

enum class StepResult {
  passed,
  not_run,    // an earlier step failed
  cancelled,  // the caller's cancel flag ended the check in this step
  // The site.
  name_not_resolved,
  connection_refused,
  connection_timed_out,
  unreachable,  // any other failure to connect
  // The proxy the requests go through.
  proxy_refused,         // it could not be reached, or refused the connection
  proxy_needs_password,  // it answered 407
  // A page or the file.
  no_response,   // no reply came (no status line)
  error_status,  // a status outside 200..299
  empty,         // the reply had no body
  // The results page.
  no_hits,            // missing_markers and page_title tell why
  hit_without_link,   // the first hit has no link to a page of the site
  hit_without_title,  // the first hit has no title
  // The detail page and the download page.
  no_download_page_link,  // no path between "open('" and "')"
  no_address,             // no download address
  // The file.
  web_page,  // a web page came in place of the file
};

// One request and its reply.
struct Exchange {
  std::string url;  // UTF-8
  long status = 0;  // 0 when no status line came
  TransferEnd ending = TransferEnd::no_response;
  int64_t bytes = 0;  // of the body received
  std::chrono::milliseconds time{0};
  std::string content_type;  // the reply's Content-Type; empty when it gave none
};

struct SiteStep {
  StepResult result = StepResult::not_run;
  std::string host;     // HOST[:PORT] as configured
  // HOST:PORT of the proxy the requests go through, which the step connects to in place of the
  // site; empty when they go straight to the site.
  std::string proxy;
  std::string address;  // the IP address connected to (or tried)
  std::chrono::microseconds name_time{0};     // until the name resolved
  std::chrono::microseconds connect_time{0};  // until the connection stood
};

struct ResultsStep {
  StepResult result = StepResult::not_run;
  Exchange exchange;
  std::string charset;  // the character set the Content-Type declares; empty when none
  int32_t hits = 0;     // as a search counts them
  // The hit markers the page lacks when it gives no hit; else those the first hit lacks.
  std::vector<HitMarker> missing_markers;
  std::string page_title;   // UTF-8: the page's <title>, where a log-in or error page shows
  std::string first_title;  // UTF-8: the first hit's title and link (column-1 text)
  std::string first_link;
};

struct DetailPageStep {
  StepResult result = StepResult::not_run;
  Exchange exchange;
  std::vector<PageMarker> missing_markers;
  std::string download_page_path;  // UTF-8, empty when the page names none
};

struct DownloadPageStep {
  StepResult result = StepResult::not_run;
  Exchange exchange;
  std::vector<PageMarker> missing_markers;
  std::string address;  // UTF-8: the download address, empty when the page gives none
};

struct FileStep {
  StepResult result = StepResult::not_run;
  Exchange exchange;
  int64_t size = -1;         // the whole file's, from Content-Range or Content-Length; -1 unknown
  bool accepts_ranges = false;  // "Accept-Ranges: bytes", or the range request was answered
  std::string etag;             // the reply's validators, empty when absent
  std::string last_modified;
  std::string first_bytes;  // at most kFileHeadBytes

  // Whether an interrupted download of the file could resume: ranges, and a validator that an
  // If-Range can send (a strong ETag or a Last-Modified).
  bool resumable() const;
};

struct SiteCheck {
  SiteStep site;
  ResultsStep results;
  DetailPageStep detail_page;
  DownloadPageStep download_page;
  FileStep file;

  StepResult result(CheckStep step) const;
  bool passed() const;  // every step passed

  // The definition the check read the pages with; its markers name what a page lacks.
  SiteDefinition definition = builtin_site_definition();
};

struct SiteCheckOptions {
  std::string site_host;                      // HOST[:PORT]
  std::string keyword = kDefaultCheckKeyword;  // UTF-8
  PageFetchLimits limits;
  const std::atomic<bool>* cancel = nullptr;  // may be null
  // Whether the file's first bytes are a web page rather than a document; site/ knows the
  // site's pages, not file kinds. None: any body counts as the file.
  std::function<bool(std::string_view first_bytes)> is_web_page;
  // Called with each reply as its step ends (the header block and the body as received, of the
  // file its first bytes), e.g. to keep them for a bug report. Optional.
  std::function<void(CheckStep step, std::string_view headers, std::string_view body)> on_reply;
  // The definition in force; none: the built-in one.
  const SiteDefinition* definition = nullptr;
};

// Runs the steps in order on the caller's thread and stops at the first that fails; the later
// ones stay not_run. Every request goes to the configured site, but the file's, which goes to
// the address the download page gives, as a download would; all of them through the proxy of
// `limits`, as the program's requests go, and the first step then connects to that proxy.
SiteCheck run_site_check(const SiteCheckOptions& options);

}  // namespace tolvaren
