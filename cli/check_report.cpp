/*
 * Turns a finished SiteCheck into either one text line per step or a JSON array, both walking
 * kCheckSteps in the same order. Each result maps to a fixed key for JSON (result_key) and to
 * translated words for the lines (result_words), and each step kind has its own formatter for
 * figures and for JSON fields. Every text formatter except site_figures starts with the exchange
 * figures and stops there when no reply came (status 0). Marker names come from the SiteDefinition
 * as GBK and are converted to UTF-8 before they are listed.
 */
#include "cli/check_report.h"

#include <cstdio>

#include "cli/commands.h"
#include "cli/messages.h"
#include "download/content_kind.h"
#include "text/charset.h"

namespace tolvaren::cli {

namespace {

using nlohmann::json;

// Fixed English keys for the JSON "result" field, never translated, unlike result_words; a value
// outside the listed cases gives "unknown".
const char* result_key(StepResult result) {
  switch (result) {
    case StepResult::passed: return "passed";
    case StepResult::not_run: return "not_run";
    case StepResult::cancelled: return "cancelled";
    case StepResult::name_not_resolved: return "name_not_resolved";
    case StepResult::connection_refused: return "connection_refused";
    case StepResult::connection_timed_out: return "connection_timed_out";
    case StepResult::unreachable: return "unreachable";
    case StepResult::proxy_refused: return "proxy_refused";
    case StepResult::proxy_needs_password: return "proxy_needs_password";
    case StepResult::no_response: return "no_response";
    case StepResult::error_status: return "error_status";
    case StepResult::empty: return "empty";
    case StepResult::no_hits: return "no_hits";
    case StepResult::hit_without_link: return "hit_without_link";
    case StepResult::hit_without_title: return "hit_without_title";
    case StepResult::no_download_page_link: return "no_download_page_link";
    case StepResult::no_address: return "no_address";
    case StepResult::web_page: return "web_page";
  }
  return "unknown";
}

// passed gives an empty string, but check_report_lines never asks for it: a passed step prints its
// figures after the tick instead.
std::string result_words(StepResult result) {
  switch (result) {
    case StepResult::passed: return "";
    case StepResult::not_run: return _("not run");
    case StepResult::cancelled: return _("cancelled");
    case StepResult::name_not_resolved: return _("the name does not resolve");
    case StepResult::connection_refused: return _("the connection is refused");
    case StepResult::connection_timed_out: return _("the connection timed out");
    case StepResult::unreachable: return _("unreachable");
    case StepResult::proxy_refused: return _("the proxy refused the connection");
    case StepResult::proxy_needs_password: return _("the proxy wants a password (407)");
    case StepResult::no_response: return _("no reply");
    case StepResult::error_status: return _("an error status");
    case StepResult::empty: return _("an empty reply");
    case StepResult::no_hits: return _("no hit");
    case StepResult::hit_without_link: return _("the first hit has no link to the site");
    case StepResult::hit_without_title: return _("the first hit has no title");
    case StepResult::no_download_page_link: return _("no download page link");
    case StepResult::no_address: return _("no download address");
    case StepResult::web_page: return _("a web page in place of the file");
  }
  return "";
}

// The English words, which --json gives as they are; the report's lines translate them.
const char* kind_words(ContentKind kind) {
  // N_ only marks a word for translation and returns it as it is, so --json gets English;
  // file_kind applies _ when it builds the report's lines. Format names such as PDF or ZIP are
  // plain literals because they are never translated.
  switch (kind) {
    case ContentKind::unknown: return N_("unknown kind");
    case ContentKind::empty: return N_("empty");
    case ContentKind::web_page: return N_("web page");
    case ContentKind::pdf: return "PDF";
    case ContentKind::zip: return "ZIP";
    case ContentKind::rar: return "RAR";
    case ContentKind::seven_zip: return "7z";
    case ContentKind::ole: return N_("Office compound file");
    case ContentKind::blank: return N_("blanks only");
    case ContentKind::text: return N_("text");
    case ContentKind::tar: return "tar";
    case ContentKind::cnki: return "CAJ";
    case ContentKind::djvu: return "DjVu";
    case ContentKind::tiff: return "TIFF";
    case ContentKind::png: return "PNG";
    case ContentKind::jpeg: return "JPEG";
    case ContentKind::gzip: return "gzip";
  }
  return N_("unknown kind");
}

// The step's name in the report's lines.
std::string step_words(CheckStep step) {
  // Translated display names for the report's lines, while check_step_name keeps the fixed names
  // for JSON and the saved files' stems.
  switch (step) {
    case CheckStep::site: return _("site");
    case CheckStep::results: return _("results");
    case CheckStep::detail_page: return _("detail");
    case CheckStep::download_page: return _("download");
    case CheckStep::file: return _("file");
  }
  return "";
}

// `text` with spaces after it up to `columns` terminal columns (a CJK character takes two).
std::string padded(std::string text, size_t columns) {
  // Counts columns from UTF-8 lead bytes: ASCII counts one, a lead byte from 0xE0 up counts two, a
  // lead byte 0xC0 to 0xDF counts one, and continuation bytes (0x80 to 0xBF) count nothing. For
  // example "结果" is six bytes with two lead bytes, so width 4, and padding to 9 adds five spaces.
  size_t width = 0;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) ++width;
    else if (byte >= 0xE0) width += 2;  // the lead byte of a three- or four-byte character
    else if (byte >= 0xC0) ++width;
  }
  // Text already as wide as `columns` or wider is returned unchanged and never cut.
  if (width < columns) text.append(columns - width, ' ');
  return text;
}

// Fixed keys for the JSON "ending" field; an unlisted value gives "unknown".
const char* ending_key(TransferEnd ending) {
  switch (ending) {
    case TransferEnd::complete: return "complete";
    case TransferEnd::no_response: return "no_response";
    case TransferEnd::cut_off: return "cut_off";
    case TransferEnd::cancelled: return "cancelled";
    case TransferEnd::redirect_refused: return "redirect_refused";
    case TransferEnd::proxy_refused: return "proxy_refused";
    case TransferEnd::proxy_needs_password: return "proxy_needs_password";
  }
  return "unknown";
}

// Converts microseconds to milliseconds with one decimal, so 1234 µs gives "1.2 ms".
std::string milliseconds(std::chrono::microseconds time) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f ms", static_cast<double>(time.count()) / 1000.0);
  return text;
}

std::string quoted(const std::string& text) { return "\"" + one_line(text) + "\""; }

// Two overloads, one per marker type, so the marker_list and marker_json templates can call
// marker_text for either kind; the definition's marker text is GBK and is converted here.
std::string marker_text(HitMarker marker, const SiteDefinition& definition) {
  return gbk_to_utf8(hit_marker_text(marker, definition).view());
}
std::string marker_text(PageMarker marker, const SiteDefinition& definition) {
  return gbk_to_utf8(page_marker_text(marker, definition).view());
}

template <class Marker>
std::string marker_list(const std::vector<Marker>& markers, const SiteDefinition& definition) {
  std::string list;
  // Joins with single spaces and no leading space; an empty vector gives an empty string.
  for (const Marker marker : markers) list += (list.empty() ? "" : " ") + marker_text(marker, definition);
  return list;
}

template <class Marker>
json marker_json(const std::vector<Marker>& markers, const SiteDefinition& definition) {
  json list = json::array();
  for (const Marker marker : markers) list.push_back(marker_text(marker, definition));
  return list;
}

// "200, 3456 bytes, 12 ms" and how the transfer ended when not whole.
std::string exchange_figures(const Exchange& exchange) {
  // A status of 0 means no reply, so only the elapsed time is given. Of the transfer endings, only
  // cut_off and redirect_refused add words; the others add nothing to the figures.
  const std::string time = std::to_string(exchange.time.count()) + " ms";
  if (exchange.status == 0) return fill(_("no reply after %1"), {time});
  std::string figures = fill(_("%1, %2 bytes, %3"), {std::to_string(exchange.status),
                                                     std::to_string(exchange.bytes), time});
  if (exchange.ending == TransferEnd::cut_off) figures += _(", cut off");
  if (exchange.ending == TransferEnd::redirect_refused) figures += _(", redirect refused");
  return figures;
}

json exchange_json(const Exchange& exchange) {
  // Unlike exchange_figures, the JSON always carries every field, even when status is 0.
  return {{"url", exchange.url},
          {"status", exchange.status},
          {"ending", ending_key(exchange.ending)},
          {"bytes", exchange.bytes},
          {"ms", exchange.time.count()},
          {"content_type", exchange.content_type}};
}

std::string site_figures(const SiteStep& step) {
  // The host always comes first; the proxy and the resolved address are added only when set, and
  // the name and connect times only when the step passed.
  std::string figures = one_line(step.host);
  if (!step.proxy.empty()) figures += fill(_(" through the proxy %1"), {one_line(step.proxy)});
  if (!step.address.empty()) figures += " (" + step.address + ")";
  if (step.result == StepResult::passed) {
    figures += fill(_(": name %1, connected %2"),
                    {milliseconds(step.name_time), milliseconds(step.connect_time)});
  }
  return figures;
}

std::string results_figures(const ResultsStep& step, const SiteDefinition& definition) {
  std::string figures = exchange_figures(step.exchange);
  // Without a reply there is no page to describe, so the charset, hits and markers are left out.
  if (step.exchange.status == 0) return figures;
  figures += fill(_(", charset %1"),
                  {step.charset.empty() ? _("not declared") : one_line(step.charset)});
  // `_n` picks the singular or plural form by the hit count, so 1 gives ", 1 hit" and 3 gives ", 3
  // hits".
  figures += fill(_n(", %1 hit", ", %1 hits", step.hits), {std::to_string(step.hits)});
  if (step.hits > 0) {
    figures += fill(_(", first: %1 %2"), {quoted(step.first_title), one_line(step.first_link)});
  }
  if (!step.missing_markers.empty()) {
    // Missing markers are blamed on the first hit when there are hits, otherwise on the whole
    // page; with no hits and no missing marker, the markers all appear but never open and close a
    // hit on the same line.
    figures += fill(step.hits > 0 ? _("; the first hit lacks %1") : _("; the page lacks %1"),
                    {marker_list(step.missing_markers, definition)});
  } else if (step.hits == 0) {
    figures += _("; every marker is there, but never a hit's start and end on one line");
  }
  // The page title is added only for a failing step, to help tell what page came back in place of
  // the results.
  if (step.result != StepResult::passed) {
    figures += step.page_title.empty() ? _("; no page title")
                                       : fill(_("; page title %1"), {quoted(step.page_title)});
  }
  return figures;
}

std::string detail_figures(const DetailPageStep& step, const SiteDefinition& definition) {
  std::string figures = exchange_figures(step.exchange);
  if (step.exchange.status == 0) return figures;
  // A found download page path is shown instead of any missing markers, so at most one of the two
  // appears.
  if (!step.download_page_path.empty()) {
    figures += fill(_(", download page %1"), {one_line(step.download_page_path)});
  } else if (!step.missing_markers.empty()) {
    figures += fill(_("; lacks %1"), {marker_list(step.missing_markers, definition)});
  }
  return figures;
}

std::string download_figures(const DownloadPageStep& step, const SiteDefinition& definition) {
  std::string figures = exchange_figures(step.exchange);
  if (step.exchange.status == 0) return figures;
  // As in detail_figures, a found address takes the place of any missing markers.
  if (!step.address.empty()) {
    figures += fill(_(", address %1"), {one_line(step.address)});
  } else if (!step.missing_markers.empty()) {
    figures += fill(_("; lacks %1"), {marker_list(step.missing_markers, definition)});
  }
  return figures;
}

// The file's kind in English (for --json), or translated (for the report's lines).
std::string file_kind(const FileStep& step, bool translated) {
  // The kind is sniffed from the step's first bytes; only for a web page is its title (when one is
  // found) appended, in quotes.
  const ContentKind kind = sniff_content(step.first_bytes);
  std::string words = translated ? _(kind_words(kind)) : kind_words(kind);
  if (kind == ContentKind::web_page) {
    const std::string title = web_page_title(step.first_bytes);
    if (!title.empty()) words += " " + quoted(title);
  }
  return words;
}

std::string file_figures(const FileStep& step) {
  std::string figures = exchange_figures(step.exchange);
  if (step.exchange.status == 0) return figures;
  figures += ", " + (step.exchange.content_type.empty() ? _("no Content-Type")
                                                          : one_line(step.exchange.content_type));
  figures += fill(_(", size %1"), {step.size < 0 ? _("unknown") : std::to_string(step.size)});
  figures += step.resumable() ? _(", resumable") : _(", not resumable");
  // The validator shown is the ETag with its value when there is one, else just the name
  // Last-Modified, else "none". A size below 0 is reported as unknown.
  figures += fill(_(" (ranges %1, validator %2)"),
                  {step.accepts_ranges ? _("yes") : _("no"),
                   !step.etag.empty()            ? "ETag " + one_line(step.etag)
                   : !step.last_modified.empty() ? std::string("Last-Modified")
                                                 : _("none")});
  figures += ", " + file_kind(step, true);
  return figures;
}

std::string step_figures(const SiteCheck& check, CheckStep step) {
  // One formatter per step kind; a value outside the listed steps gives an empty string.
  switch (step) {
    case CheckStep::site: return site_figures(check.site);
    case CheckStep::results: return results_figures(check.results, check.definition);
    case CheckStep::detail_page: return detail_figures(check.detail_page, check.definition);
    case CheckStep::download_page: return download_figures(check.download_page, check.definition);
    case CheckStep::file: return file_figures(check.file);
  }
  return {};
}

json step_json(const SiteCheck& check, CheckStep step) {
  const StepResult result = check.result(step);
  // "ok" is true only for passed. A step that was not run keeps only these three keys.
  json entry = {{"step", check_step_name(step)},
                {"result", result_key(result)},
                {"ok", result == StepResult::passed}};
  if (result == StepResult::not_run) return entry;
  switch (step) {
    case CheckStep::site: {
      const SiteStep& s = check.site;
      // The times are microseconds divided by 1000.0, so JSON gets fractional milliseconds, for
      // example 1234 µs gives 1.234.
      entry.update({{"host", s.host},
                    {"proxy", s.proxy},
                    {"address", s.address},
                    {"name_ms", s.name_time.count() / 1000.0},
                    {"connect_ms", s.connect_time.count() / 1000.0}});
      break;
    }
    case CheckStep::results: {
      const ResultsStep& s = check.results;
      // update merges the exchange fields first and then the step's own fields into the same
      // object, so a later key with the same name would replace an earlier one.
      entry.update(exchange_json(s.exchange));
      entry.update({{"charset", s.charset},
                    {"hits", s.hits},
                    {"missing_markers", marker_json(s.missing_markers, check.definition)},
                    {"page_title", s.page_title},
                    {"first_title", s.first_title},
                    {"first_link", s.first_link}});
      break;
    }
    case CheckStep::detail_page: {
      const DetailPageStep& s = check.detail_page;
      entry.update(exchange_json(s.exchange));
      entry.update({{"missing_markers", marker_json(s.missing_markers, check.definition)},
                    {"download_page_path", s.download_page_path}});
      break;
    }
    case CheckStep::download_page: {
      const DownloadPageStep& s = check.download_page;
      entry.update(exchange_json(s.exchange));
      entry.update({{"missing_markers", marker_json(s.missing_markers, check.definition)}, {"address", s.address}});
      break;
    }
    case CheckStep::file: {
      const FileStep& s = check.file;
      entry.update(exchange_json(s.exchange));
      entry.update({{"size", s.size},
                    {"accepts_ranges", s.accepts_ranges},
                    {"etag", s.etag},
                    {"last_modified", s.last_modified},
                    {"resumable", s.resumable()},
                    {"kind", file_kind(s, false)}});
      break;
    }
  }
  return entry;
}

}  // namespace

const char* check_step_name(CheckStep step) {
  // Fixed English names used for JSON "step" and for the saved files' stems; detail_page becomes
  // "detail" and download_page becomes "download".
  switch (step) {
    case CheckStep::site: return "site";
    case CheckStep::results: return "results";
    case CheckStep::detail_page: return "detail";
    case CheckStep::download_page: return "download";
    case CheckStep::file: return "file";
  }
  return "";
}

std::vector<std::string> check_report_lines(const SiteCheck& check) {
  std::vector<std::string> lines;
  for (const CheckStep step : kCheckSteps) {
    const StepResult result = check.result(step);
    // Each line is the translated step name padded to 9 columns, then "-" for not run, "✓" with
    // the figures for passed, or "✗" with the reason words and then the figures for any other
    // result.
    std::string line = padded(step_words(step), 9);
    if (result == StepResult::not_run) {
      line += "-  " + result_words(result);
    } else if (result == StepResult::passed) {
      line += "✓  " + step_figures(check, step);
    } else {
      line += "✗  " + result_words(result) + _(": ") + step_figures(check, step);
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

nlohmann::json check_report_json(const SiteCheck& check) {
  json steps = json::array();
  // One entry per step in kCheckSteps order, including the steps that were not run.
  for (const CheckStep step : kCheckSteps) steps.push_back(step_json(check, step));
  return steps;
}

}  // namespace tolvaren::cli
