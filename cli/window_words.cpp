/*
 * Turns the program's outcomes into words in the run's language: fixed messages for searches,
 * resolutions and downloads that fail, wording for HTTP statuses, lookups by standard number,
 * skipped list lines, and progress text for amount, speed and time left. Each message passes
 * through _() or _n(), and fill() places its numbers and names. The proxy wording lives in one
 * function, and the resolve and download mappings reuse it, so a proxy failure reads the same in
 * each of them. Resolve failures also get fixed codes that never pass through translation.
 */
#include "cli/window_words.h"

#include <cmath>
#include <cstdint>

#include "cli/messages.h"
#include "cli/system_error_words.h"
#include "download/progress_text.h"

namespace tolvaren::cli {

// A search that brought nothing back; number_lookup_words uses it when no hit was searched and the
// transfer did not complete.
std::string search_failed_words() { return _("Nothing came back: the search failed!"); }

std::string results_page_cut_words() { return _("The results page is incomplete"); }

std::string no_keyword_words() {
  return _("What are you looking for? Give a keyword to search for!");
}

// Only the two proxy endings have words; every other ending gives nullopt, which callers read as
// "not a proxy failure". resolve_failure_words and download_failure_words dereference it only with
// those two endings, so the optional is never empty there.
std::optional<std::string> proxy_failure_words(TransferEnd ending) {
  if (ending == TransferEnd::proxy_refused) return _("The proxy refused the connection.");
  if (ending == TransferEnd::proxy_needs_password) return _("The proxy asks for a password.");
  return std::nullopt;
}

std::string resolve_failure_words(ResolveFailure failure) {
  switch (failure) {
    // none maps to an empty string, so a caller can print the result without checking for success
    // first.
    case ResolveFailure::none: return "";
    case ResolveFailure::not_a_site_link: return _("Bad thread argument, please try again!");
    case ResolveFailure::detail_page_empty:
      return _("Resolving the address failed the 1st time, please try again!");
    case ResolveFailure::detail_page_without_link: return _("The detail page has no download page");
    case ResolveFailure::download_page_empty:
      return _("Resolving the address failed the 2nd time, please try again!");
    case ResolveFailure::download_page_without_address:
      return _("The download page has no download address");
    case ResolveFailure::download_address_with_control_byte:
      return _("The download address holds a control character");
    case ResolveFailure::cancelled: return _("Cancelled");
    case ResolveFailure::proxy_refused: return *proxy_failure_words(TransferEnd::proxy_refused);
    case ResolveFailure::proxy_needs_password:
      return *proxy_failure_words(TransferEnd::proxy_needs_password);
  }
  // Reached only for a value outside the enumerators, because every case returns.
  return "";
}

// Only a link that is not the site's keeps its own words. Every other failure, cancelled and the
// proxy ones included, becomes the one generic message.
std::string resolve_error_words(ResolveFailure failure) {
  if (failure == ResolveFailure::not_a_site_link) {
    return resolve_failure_words(ResolveFailure::not_a_site_link);
  }
  return _("Resolving the download address failed, error code 001!");
}

// Untranslated identifiers that spell each enumerator's name, so they stay the same in every
// language; a value outside the enum gives "unknown".
const char* resolve_failure_code(ResolveFailure failure) {
  switch (failure) {
    case ResolveFailure::none: return "none";
    case ResolveFailure::not_a_site_link: return "not_a_site_link";
    case ResolveFailure::detail_page_empty: return "detail_page_empty";
    case ResolveFailure::detail_page_without_link: return "detail_page_without_link";
    case ResolveFailure::download_page_empty: return "download_page_empty";
    case ResolveFailure::download_page_without_address: return "download_page_without_address";
    case ResolveFailure::download_address_with_control_byte:
      return "download_address_with_control_byte";
    case ResolveFailure::cancelled: return "cancelled";
    case ResolveFailure::proxy_refused: return "proxy_refused";
    case ResolveFailure::proxy_needs_password: return "proxy_needs_password";
  }
  return "unknown";
}

// The order sets the wording. A proxy ending comes first. Then zero hits searched with an
// incomplete transfer counts as a failed search. Anything else is "not found" with the count: 0
// hits and a complete transfer give "(0 hits searched)" in English, and 1 hit gives the singular.
std::string number_lookup_words(const StandardNumber& wanted, size_t hits_searched,
                                TransferEnd ending) {
  if (auto proxy = proxy_failure_words(ending)) return std::move(*proxy);
  if (hits_searched == 0 && ending != TransferEnd::complete) return search_failed_words();
  return fill(_n("not found: %1 (%2 hit searched)", "not found: %1 (%2 hits searched)",
                 hits_searched),
              {wanted.normalised(), std::to_string(hits_searched)});
}

// An empty result means success: the lookup is whole and has at least one match. An incomplete
// lookup that already searched hits, and did not end at a proxy, reads as a cut results page.
// Everything else goes to number_lookup_words. For example, whole=false, 0 hits and proxy_refused
// give the proxy's words.
std::string number_lookup_failure_words(const StandardNumber& wanted, const NumberLookup& lookup) {
  if (!lookup.whole && lookup.hits_searched != 0 && !proxy_failure_words(lookup.ending)) {
    return results_page_cut_words();
  }
  if (lookup.matches.empty() || !lookup.whole) {
    return number_lookup_words(wanted, lookup.hits_searched, lookup.ending);
  }
  return "";
}

// One line for each recorded line number, then one summary for the rest when the skipped count is
// larger than the list. Skipped 12 with 10 numbers listed gives ten lines plus "2 more lines hold
// no standard number; skipped". The comparison keeps the subtraction from wrapping.
std::vector<std::string> skipped_list_words(const NumberList& list) {
  std::vector<std::string> lines;
  for (const size_t line : list.skipped_lines) {
    lines.push_back(fill(_("line %1 holds no standard number; skipped"), {std::to_string(line)}));
  }
  if (list.skipped > list.skipped_lines.size()) {
    const size_t more = list.skipped - list.skipped_lines.size();
    lines.push_back(fill(_n("%1 more line holds no standard number; skipped",
                            "%1 more lines hold no standard number; skipped", more),
                         {std::to_string(more)}));
  }
  return lines;
}

std::string site_wait_words(int seconds) {
  return fill(_("the site asks to wait %1 s"), {std::to_string(seconds)});
}

namespace {

// 401 and 403 read as a refusal, 404 and 410 as absence, and 429 as busy. Any other status of 500
// or more reads as a server failure, and the rest (such as 302 or 418) as a generic "did not
// give".
std::string status_words(long status) {
  const std::string code = std::to_string(status);
  switch (status) {
    case 401:
    case 403: return fill(_("The server refuses access to this file (HTTP %1)."), {code});
    case 404:
    case 410: return fill(_("The server does not have this file (HTTP %1)."), {code});
    case 429:
      return fill(_("The server is busy and takes no downloads now (HTTP %1); please try again "
                    "later."),
                  {code});
    default:
      if (status >= 500) {
        return fill(_("The server failed (HTTP %1); please try again later."), {code});
      }
      return fill(_("The server did not give the file (HTTP %1)."), {code});
  }
}

}  // namespace

std::string download_failure_words(const DownloadError& error) {
  switch (error.failure) {
    // Even none has words, so this function always returns text; callers check the failure before
    // using it as an error.
    case DownloadFailure::none: return _("The download is complete.");
    case DownloadFailure::cancelled: return _("The download was cancelled.");
    case DownloadFailure::bad_address: return _("The download address is not valid.");
    case DownloadFailure::unsupported_scheme: return _("Only http and https addresses can be downloaded.");
    case DownloadFailure::host_not_found:
      return _("The server cannot be found; check the network connection and the address.");
    case DownloadFailure::cannot_connect:
      return _("Cannot connect to the server; check the network connection.");
    case DownloadFailure::timed_out: return _("The server has not answered for a long time.");
    case DownloadFailure::connection_lost:
      return _("The connection broke; the file did not arrive whole.");
    case DownloadFailure::tls_failed:
      return _("No secure connection: the server's certificate did not pass the check.");
    case DownloadFailure::too_many_redirects: return _("The server redirected too many times.");
    case DownloadFailure::http_status: return status_words(error.http_status);
    case DownloadFailure::cannot_write_file:
      return fill(_("Cannot write the file: %1."), {system_error_words(error.system_error)});
    case DownloadFailure::file_busy: return _("Another download is writing this file.");
    case DownloadFailure::unexpected_reply:
      return _("The server's reply does not fit the download; it cannot go on.");
    case DownloadFailure::not_a_document:
      if (error.detail.empty()) return _("The site sent a web page, not a file.");
      return fill(_("The site sent a web page, not a file: %1."), {error.detail});
    case DownloadFailure::proxy_refused: return *proxy_failure_words(TransferEnd::proxy_refused);
    case DownloadFailure::proxy_needs_password:
      return *proxy_failure_words(TransferEnd::proxy_needs_password);
    case DownloadFailure::empty_body: return _("The site sent nothing, not a file.");
    case DownloadFailure::encoded_body:
      return fill(_("The site sent compressed content (%1), not the file itself; nothing was saved."),
                  {error.detail});
    case DownloadFailure::file_changed:
      return _("The file was changed while it downloaded (another program cut or rewrote it); "
               "nothing was saved, please download it again.");
    case DownloadFailure::name_taken: return _("Another file has just taken the file's name.");
    // other leaves the switch and falls through to the generic message with the error's detail, as
    // does a value outside the enum.
    case DownloadFailure::other: break;
  }
  return fill(_("The download failed: %1"), {error.detail});
}

namespace {

// "about 45 s", "about 3 min 5 s", "about 2 h 10 min"; empty as format_time_left.
std::string time_left_words(double seconds) {
  // Empty exactly when format_time_left is empty for the same value, so the two agree on when no
  // estimate is shown.
  if (format_time_left(seconds).empty()) return {};
  // Negative values count as 0, and fractions round up. 124.3 becomes 125, which gives "about 2
  // min 5 s". 3599.5 becomes 3600 and crosses into hours as "about 1 h 0 min"; past an hour the
  // seconds are dropped.
  const auto total = static_cast<int64_t>(std::ceil(seconds < 0 ? 0 : seconds));
  if (total < 60) return fill(_("about %1 s"), {std::to_string(total)});
  if (total < 3600) {
    return fill(_("about %1 min %2 s"), {std::to_string(total / 60), std::to_string(total % 60)});
  }
  return fill(_("about %1 h %2 min"),
              {std::to_string(total / 3600), std::to_string(total % 3600 / 60)});
}

}  // namespace

std::string amount_words(const DownloadProgress& progress) {
  // With a percent from progress_percent, the bytes done, the total and the percent all appear;
  // without one, only the bytes done.
  if (const std::optional<int> percent = progress_percent(progress)) {
    return fill(_("%1 / %2 downloaded (%3%)"),
                {format_bytes(progress.bytes_done), format_bytes(progress.total),
                 std::to_string(*percent)});
  }
  return fill(_("%1 downloaded"), {format_bytes(progress.bytes_done)});
}

std::string rate_words(const DownloadProgress& progress) {
  // A wait the site asked for replaces the speed entirely. Otherwise the speed is cut to whole
  // bytes per second, and the time left is added only when there is an estimate and it gives
  // non-empty words.
  if (progress.site_wait_seconds) return site_wait_words(*progress.site_wait_seconds);
  const std::string speed = format_bytes(static_cast<int64_t>(progress.bytes_per_second)) + "/s";
  if (progress.seconds_left) {
    if (const std::string left = time_left_words(*progress.seconds_left); !left.empty()) {
      return fill(_("speed %1, time left %2"), {speed, left});
    }
  }
  return fill(_("speed %1"), {speed});
}

}  // namespace tolvaren::cli
