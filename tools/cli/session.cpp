#include "tools/cli/session.h"

#include <algorithm>
#include <string_view>

#include "app/resolve_steps.h"
#include "app/search_steps.h"
#include "app/texts.h"
#include "text/charset.h"
#include "tools/cli/site_link.h"

namespace tolvaren::cli {

std::vector<SearchHit> search_site(const Session& session, const std::string& keyword) {
  const Text site(session.site);
  Text page = fetch_results_page(search_page_url(site, utf8_to_gbk(keyword)), session.limits,
                                 session.cancel, session.pool);
  // The page moves into the matcher: a results page can be tens of MiB, and copying it costs
  // about as much as scanning it.
  const std::vector<HitRow> rows = cut_hits(std::move(page), site);

  // Every title and link to UTF-8 in one conversion: a converter opened per field costs more
  // than the conversion of a short text. Neither holds a line feed (a hit lies within one line
  // of the page), so they go joined by line feeds and are split again; should the count differ,
  // each field is converted alone.
  std::string joined;
  for (const HitRow& row : rows) {
    joined += row.title.view();
    joined += '\n';
    joined += row.link_cell.view();
    joined += '\n';
  }
  const std::string utf8 = gbk_to_utf8(joined);
  std::vector<std::string_view> fields;
  fields.reserve(2 * rows.size());
  for (size_t start = 0; start < utf8.size();) {
    const size_t end = utf8.find('\n', start);
    if (end == std::string::npos) break;
    fields.push_back(std::string_view(utf8).substr(start, end - start));
    start = end + 1;
  }
  const bool split = fields.size() == 2 * rows.size();

  std::vector<SearchHit> hits;
  hits.reserve(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    SearchHit hit;
    hit.title = split ? std::string(fields[2 * i]) : gbk_to_utf8(rows[i].title.view());
    hit.link = split ? std::string(fields[2 * i + 1]) : gbk_to_utf8(rows[i].link_cell.view());
    if (!hit.link.empty()) hit.url = "http://" + hit.link;
    hits.push_back(std::move(hit));
  }
  return hits;
}

LinkResolution resolve_link(const Session& session, const std::string& link) {
  LinkResolution result;
  if (link.empty()) {
    result.error = gbk_to_utf8(texts::kNoLink);
    result.reason = result.error;
    return result;
  }
  const std::optional<std::string> detail = detail_page_address(link, session.site);
  if (!detail) {
    result.error = gbk_to_utf8(texts::kNoLink);
    result.reason = "not a page of the site " + session.site;
    return result;
  }
  const Resolution resolution = resolve_download_address(
      utf8_to_gbk(*detail), Text(session.site), session.limits, session.cancel, session.pool);
  if (!resolution.ok()) {
    result.error = gbk_to_utf8(texts::kResolveFailed);
    result.reason = gbk_to_utf8(resolution.message);
    return result;
  }
  result.address = gbk_to_utf8(resolution.address.view());
  // The window shows a bare "http://" for a download page without an address; a script must
  // not take that for an address.
  if (result.address == "http://") {
    result.address.clear();
    result.error = gbk_to_utf8(texts::kResolveFailed);
    result.reason = "下载页中没有下载地址";
  }
  return result;
}

}  // namespace tolvaren::cli
