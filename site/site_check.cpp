/*
 * Runs the site check as a chain of steps. It connects to the site or its proxy, then fetches the
 * results page, the first hit's detail page, its download page and the first kFileHeadBytes of the
 * file. Each run_ function fills its step struct and returns whether it passed. run_site_check
 * stops at the first false, so later steps keep not_run, and each step hands the next the text it
 * found: the link cell, the path or the address. Every reply goes through report and reply_result,
 * so a transport or status failure outranks whatever the page itself lacks.
 */
#include "site/site_check.h"

#include <charconv>
#include <utility>

#include "http/connect_probe.h"
#include "http/header_block.h"
#include "http/web_request.h"
#include "regex/regex_matcher.h"
#include "site/detail_page_url.h"
#include "site/resolution.h"
#include "site/search_steps.h"
#include "text/ascii_case.h"
#include "text/charset.h"
#include "text/web_page_title.h"

namespace tolvaren {

namespace {

// A null options.definition selects the built-in one; every step calls this instead of keeping its
// own copy, so all steps read the same definition.
const SiteDefinition& definition_of(const SiteCheckOptions& options) {
  return options.definition != nullptr ? *options.definition : builtin_site_definition();
}

using Clock = std::chrono::steady_clock;

bool cancelled(const std::atomic<bool>* cancel) { return cancel != nullptr && cancel->load(); }

std::chrono::milliseconds since(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

// Maps the probe's failure onto a step result. unreachable, and any value the switch does not
// name, falls through to StepResult::unreachable.
StepResult site_result(ConnectFailure failure) {
  switch (failure) {
    case ConnectFailure::none:
      return StepResult::passed;
    case ConnectFailure::name_not_resolved:
      return StepResult::name_not_resolved;
    case ConnectFailure::refused:
      return StepResult::connection_refused;
    case ConnectFailure::timed_out:
      return StepResult::connection_timed_out;
    case ConnectFailure::cancelled:
      return StepResult::cancelled;
    case ConnectFailure::unreachable:
      break;
  }
  return StepResult::unreachable;
}

// A page of the site, fetched and measured; the body stays as received.
struct Reply {
  Exchange exchange;
  Text headers;
  Bytes body;
};

// The fetch is timed on the steady clock. The URL is recorded as UTF-8 for the report while the
// request goes out with the GBK url. The byte count is taken before the body is moved out.
Reply fetch(const Text& url, const SiteCheckOptions& options) {
  Reply reply;
  reply.exchange.url = gbk_to_utf8(url.view());
  const Clock::time_point start = Clock::now();
  FetchedPage page = fetch_page(url, options.limits, options.cancel);
  reply.exchange.time = since(start);
  reply.exchange.status = page.status;
  reply.exchange.ending = page.ending;
  reply.exchange.bytes = static_cast<int64_t>(page.body.data().size());
  reply.exchange.content_type = header_field(page.headers.view(), "Content-Type");
  reply.headers = std::move(page.headers);
  reply.body = std::move(page.body);
  return reply;
}

// on_reply is optional; when set, it sees the raw header block and body before any step decodes
// them.
void report(const SiteCheckOptions& options, CheckStep step, const Reply& reply) {
  if (options.on_reply) options.on_reply(step, reply.headers.view(), reply.body.data());
}

// The result every fetched reply is judged by first; passed when the body is there to read.
StepResult reply_result(const Reply& reply, const SiteCheckOptions& options) {
  // Checked in this order: cancellation (the flag now, or a transfer it ended), proxy trouble, no
  // status line, a non-2xx status, an empty body. E.g. a 404 with a body gives error_status, and a
  // 200 with 0 bytes gives empty.
  if (cancelled(options.cancel) || reply.exchange.ending == TransferEnd::cancelled) {
    return StepResult::cancelled;
  }
  if (reply.exchange.ending == TransferEnd::proxy_refused) return StepResult::proxy_refused;
  if (reply.exchange.ending == TransferEnd::proxy_needs_password) {
    return StepResult::proxy_needs_password;
  }
  if (reply.exchange.status == 0) return StepResult::no_response;
  if (reply.exchange.status < 200 || reply.exchange.status > 299) return StepResult::error_status;
  if (reply.exchange.bytes == 0) return StepResult::empty;
  return StepResult::passed;
}

// The site's host without its port.
std::string host_name(const std::string& site_host) {
  // rfind takes the last colon, so "HOST:8080" gives "HOST". With no colon, rfind gives npos and
  // substr keeps the whole string.
  return site_host.substr(0, site_host.rfind(':'));
}

// The road's first stretch: to the site, or to the proxy that the requests go through.
bool run_site(SiteStep& step, const SiteCheckOptions& options) {
  step.host = options.site_host;
  // The proxy is chosen by host name alone, so the port is cut off first. An empty result means
  // the requests go straight to the site.
  const std::string proxy = http_proxy_for(options.limits.proxy, host_name(options.site_host));
  if (!proxy.empty()) {
    step.proxy = proxy_host_port(proxy);
    // A proxy setting whose host and port cannot be read counts as a refusing proxy, and no probe
    // is made.
    if (step.proxy.empty()) {
      step.result = StepResult::proxy_refused;
      return false;
    }
  }
  const std::string reached = step.proxy.empty() ? options.site_host : step.proxy;
  const ConnectProbe probe = probe_connection(Text("http://" + reached + "/"),
                                              options.limits.connect_timeout, options.cancel);
  step.address = probe.address;
  step.name_time = probe.name_time;
  step.connect_time = probe.connect_time;
  step.result = site_result(probe.failure);
  // Through a proxy, a refused connection is the proxy's refusal, so it is reported as
  // proxy_refused. Other failures keep the site wording.
  if (!step.proxy.empty() && step.result == StepResult::connection_refused) {
    step.result = StepResult::proxy_refused;
  }
  return step.result == StepResult::passed;
}

// The results page; the first hit's column-1 text into `link_cell`.
bool run_results(ResultsStep& step, const SiteCheckOptions& options, Text& link_cell) {
  const Text site(options.site_host);
  const SiteDefinition& definition = definition_of(options);
  // options.keyword is UTF-8, while search_page_url escapes the GBK keyword, hence the conversion
  // first.
  Reply reply = fetch(search_page_url(site, utf8_to_gbk(options.keyword), definition), options);
  report(options, CheckStep::results, reply);
  step.exchange = reply.exchange;
  // Charset and title are read from every reply, passed or not, since they show when a log-in or
  // error page came instead.
  step.charset = content_type_charset(reply.exchange.content_type);
  step.page_title = web_page_title(reply.body.data());
  const StepResult fetched = reply_result(reply, options);

  // Hits are counted even when the fetch failed, so a cut-off page still reports what it holds.
  // page_lacks is taken before page is moved into find_hits.
  Text page = page_text(std::move(reply.body));
  const std::vector<HitMarker> page_lacks = missing_hit_markers(page, definition);
  RegexMatcher matcher;
  step.hits = find_hits(matcher, std::move(page), nullptr, definition);
  HitRow first;
  if (step.hits > 0) {
    const Text match = matcher.match_text(1);
    first = cut_hit(match, site, definition);
    // With a hit, missing markers are judged on the first match alone; with none, on the whole
    // page.
    step.missing_markers = missing_hit_markers(match, definition);
    step.first_title = gbk_to_utf8(first.title.view());
    step.first_link = gbk_to_utf8(first.link_cell.view());
    link_cell = first.link_cell;
  } else {
    step.missing_markers = page_lacks;
  }

  // The fetch result wins. After it come, in order, no hits, a first hit whose link cell gives no
  // detail page url, and a first hit with an empty title. A hit lacking both link and title
  // therefore reports hit_without_link.
  if (fetched != StepResult::passed) {
    step.result = fetched;
  } else if (step.hits == 0) {
    step.result = StepResult::no_hits;
  } else if (detail_page_url(first.link_cell, site).empty()) {
    step.result = StepResult::hit_without_link;
  } else if (first.title.empty()) {
    step.result = StepResult::hit_without_title;
  } else {
    step.result = StepResult::passed;
  }
  return step.result == StepResult::passed;
}

// The detail page of the first hit; its download page's path into `path`.
bool run_detail_page(DetailPageStep& step, const Text& link_cell, const SiteCheckOptions& options,
                     Text& path) {
  // link_cell is the first hit's column-1 text left by run_results; detail_page_url turns it into
  // the detail page's address on the site.
  Reply reply = fetch(detail_page_url(link_cell, Text(options.site_host)), options);
  report(options, CheckStep::detail_page, reply);
  step.exchange = reply.exchange;
  const StepResult fetched = reply_result(reply, options);
  const Text page = page_text(std::move(reply.body));
  step.missing_markers = missing_detail_page_markers(page, definition_of(options));
  // The path is read even when the fetch failed, so the step still shows what a partial page
  // named. run_site_check hands it on only when the step passed.
  path = download_page_path(page, definition_of(options));
  step.download_page_path = gbk_to_utf8(path.view());
  if (fetched != StepResult::passed) {
    step.result = fetched;
  } else if (path.empty()) {
    step.result = StepResult::no_download_page_link;
  } else {
    step.result = StepResult::passed;
  }
  return step.result == StepResult::passed;
}

bool run_download_page(DownloadPageStep& step, const Text& path, const SiteCheckOptions& options) {
  Reply reply = fetch(download_page_url(Text(options.site_host), path), options);
  report(options, CheckStep::download_page, reply);
  step.exchange = reply.exchange;
  const StepResult fetched = reply_result(reply, options);
  const Text page = page_text(std::move(reply.body));
  step.missing_markers = missing_download_page_markers(page, definition_of(options));
  const Text address = download_address(page, definition_of(options));
  // An address that has_download_address rejects leaves step.address empty, which then gives
  // no_address.
  if (has_download_address(address)) step.address = gbk_to_utf8(address.view());
  if (fetched != StepResult::passed) {
    step.result = fetched;
  } else if (step.address.empty()) {
    step.result = StepResult::no_address;
  } else {
    step.result = StepResult::passed;
  }
  return step.result == StepResult::passed;
}

// A whole non-negative number, or -1.
int64_t to_size(std::string_view digits) {
  // from_chars must consume every character and give a value of 0 or more. "12a", "-3", an empty
  // string or an overflowing number all give -1.
  int64_t value = -1;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return error == std::errc() && end == digits.data() + digits.size() && value >= 0 ? value : -1;
}

// The file's size from a 206's "bytes FIRST-LAST/TOTAL", or a 200's Content-Length.
int64_t file_size(const Text& headers, long status) {
  if (status == 206) {
    const std::string range = header_field(headers.view(), "Content-Range");
    const size_t slash = range.rfind('/');
    return slash == std::string::npos ? -1 : to_size(std::string_view(range).substr(slash + 1));
  }
  return to_size(header_field(headers.view(), "Content-Length"));
}

bool run_file(FileStep& step, const std::string& address, const SiteCheckOptions& options) {
  WebRequestOptions request;
  // As the download engine takes it: the UTF-8 address, percent-encoded on the way out.
  request.url = Text(address);
  // Asks for bytes 0 through kFileHeadBytes-1, that is 0-4095. max_body sets the same limit for
  // what is kept.
  request.request_headers = Text("Range: bytes=0-" + std::to_string(kFileHeadBytes - 1));
  request.connect_timeout = options.limits.connect_timeout;
  request.stall_timeout = options.limits.stall_timeout;
  request.stall_min_bytes = options.limits.stall_min_bytes;
  request.max_body = kFileHeadBytes;
  request.cancel = options.cancel;
  request.route = options.limits.proxy;
  Reply reply;
  reply.exchange.url = address;
  const Clock::time_point start = Clock::now();
  reply.body = web_request(request);
  reply.exchange.time = since(start);
  reply.exchange.status = request.status;
  reply.exchange.ending = request.ending;
  // Headers are kept only when a status line came, so a failed request reports no Content-Type,
  // size or validators.
  if (request.status != 0) reply.headers = std::move(request.response_headers);
  reply.exchange.bytes = static_cast<int64_t>(reply.body.data().size());
  reply.exchange.content_type = header_field(reply.headers.view(), "Content-Type");
  report(options, CheckStep::file, reply);

  step.exchange = reply.exchange;
  step.size = file_size(reply.headers, request.status);
  // A 206 shows that ranges work even without an Accept-Ranges header. Otherwise the header must
  // say bytes, compared without case.
  step.accepts_ranges = request.status == 206 ||
                        equals_ignoring_case(header_field(reply.headers.view(), "Accept-Ranges"),
                                             "bytes");
  step.etag = header_field(reply.headers.view(), "ETag");
  step.last_modified = header_field(reply.headers.view(), "Last-Modified");
  // The body is moved out only after report and the byte count have used it.
  step.first_bytes = std::move(reply.body.data());
  const StepResult fetched = reply_result(reply, options);
  if (fetched != StepResult::passed) {
    step.result = fetched;
  } else if (options.is_web_page && options.is_web_page(step.first_bytes)) {
    step.result = StepResult::web_page;
  } else {
    step.result = StepResult::passed;
  }
  return step.result == StepResult::passed;
}

}  // namespace

bool FileStep::resumable() const {
  // An ETag starting W/ is weak, so only a strong ETag or a Last-Modified counts, and ranges are
  // needed either way. E.g. accepts_ranges with ETag W/"x" and no Last-Modified gives false.
  const bool strong_etag = !etag.empty() && !etag.starts_with("W/");
  return accepts_ranges && (strong_etag || !last_modified.empty());
}

// Each CheckStep selects one step struct. The not_run after the switch is reached only for a value
// outside the enum.
StepResult SiteCheck::result(CheckStep step) const {
  switch (step) {
    case CheckStep::site:
      return site.result;
    case CheckStep::results:
      return results.result;
    case CheckStep::detail_page:
      return detail_page.result;
    case CheckStep::download_page:
      return download_page.result;
    case CheckStep::file:
      return file.result;
  }
  return StepResult::not_run;
}

bool SiteCheck::passed() const {
  // All five steps are checked in kCheckSteps order. A not_run step is not passed, so a check that
  // stopped early never passes.
  for (const CheckStep step : kCheckSteps) {
    if (result(step) != StepResult::passed) return false;
  }
  return true;
}

SiteCheck run_site_check(const SiteCheckOptions& options) {
  SiteCheck check;
  // Copied into the result so the report names missing markers by the same definition the pages
  // were read with.
  check.definition = definition_of(options);
  check.site.host = options.site_host;
  // A flag already set before any request marks the first step cancelled and leaves the rest
  // not_run.
  if (cancelled(options.cancel)) {
    check.site.result = StepResult::cancelled;
    return check;
  }
  if (!run_site(check.site, options)) return check;
  Text link_cell;
  if (!run_results(check.results, options, link_cell)) return check;
  Text path;
  if (!run_detail_page(check.detail_page, link_cell, options, path)) return check;
  if (!run_download_page(check.download_page, path, options)) return check;
  // Nothing follows the file step, so its return value is not needed; its result stays in
  // check.file.
  run_file(check.file, check.download_page.address, options);
  return check;
}

}  // namespace tolvaren
