#include "tools/cli/session.h"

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

  std::vector<SearchHit> hits;
  hits.reserve(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    SearchHit hit;
    hit.title = gbk_to_utf8(rows[i].title.view());
    hit.link = gbk_to_utf8(rows[i].link_cell.view());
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
