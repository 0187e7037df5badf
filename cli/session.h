// What tolvaren-cli's subcommands share: the chosen site, the cancel flag, the page-fetch
// limits and the download settings; and the two site steps in UTF-8 terms, a search and the
// resolution of one link.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "batch/batch_bounds.h"
#include "batch/batch_download.h"
#include "download/download_job.h"
#include "site/hit.h"
#include "site/page_fetch.h"
#include "site/resolution.h"
#include "http/connection_pool.h"

namespace tolvaren::cli {

struct Session {
  std::string site;                          // HOST[:PORT], valid
  const std::atomic<bool>* cancel = nullptr;  // Ctrl+C; never null
  // The run's kept-alive connections to the site, shared by every search and resolution (on
  // any thread); none: each page over a connection of its own. Outlives the session's requests.
  ConnectionPool* pool = nullptr;
  PageFetchLimits limits;
  DownloadSettings download;  // time-outs and retries of each download
  // The site's definition in force (built in, update, site.toml, --definition); never null.
  const SiteDefinition* definition = &builtin_site_definition();
};

struct SearchResult {
  std::vector<BatchItem> hits;  // in page order; empty when the page gave none
  bool whole = false;           // false: the page was cut off on the way (or never came)
  TransferEnd ending = TransferEnd::no_response;  // how the page's fetch ended
  ConnectFailure connect_failure = ConnectFailure::none;  // why, when no reply came
  long status = 0;                                // the reply's HTTP status; 0 without one
  std::optional<std::chrono::seconds> site_wait;  // what a last 429 or 503 asked to wait
};

// A hit's row as an item: its title and link in UTF-8.
BatchItem hit_item(const HitRow& row);

// The hits of the site's search for a UTF-8 keyword. `on_site_wait` (optional) hears each wait
// in seconds that the site asks for (a 429 or 503) before the page is asked for again.
SearchResult search_site(const Session& session, const std::string& keyword,
                         const SiteWaitListener& on_site_wait = {});

struct LinkResolution {
  std::string address;  // UTF-8 download address on success
  std::string title;    // on success: the detail page's title, where it has one (UTF-8)
  std::string error;    // on failure: the status text the window shows (UTF-8)
  std::string reason;   // on failure: what went wrong, the window's message where it has one
  // The two above in the run's language, for a person; error and reason are the same in every
  // language, for --json.
  std::string error_words;
  std::string reason_words;
  ResolveFailure failure = ResolveFailure::none;
  bool ok() const { return error.empty(); }
  // The failure for a person on one line: the reason with the window's status text after it,
  // or for a link that is not the site's page the reason alone (the window's text for it is
  // about its own threads).
  std::string failure_words() const;
};

// Resolves a LINK (column-1 text or detail-page address, UTF-8) as a double-click does. Links
// of other hosts are refused without a request; a download page without an address is a
// failure. Thread-safe.
LinkResolution resolve_link(const Session& session, const std::string& link);

}  // namespace tolvaren::cli
