/*
 * Bridges the command line's UTF-8 strings and the site layer's GBK text. search_site converts the
 * keyword to GBK, fetches the results page with the session's limits, cancel flag and pool, copies
 * the fetch's outcome fields, then hands the page text to each_hit and turns every row into a
 * UTF-8 item. resolve_link converts the link, calls resolve_hit, and on failure fills two sets of
 * texts: the window's texts, which read the same in every language, and words in the run's
 * language for a person. Neither changes the Session, so concurrent calls share it read-only.
 */
#include "cli/session.h"

#include <utility>

#include "app/texts.h"
#include "cli/messages.h"
#include "cli/window_words.h"
#include "site/resolution.h"
#include "site/search_steps.h"
#include "text/charset.h"

namespace tolvaren::cli {

// The title and link come from GBK; the third field of the item stays empty.
BatchItem hit_item(const HitRow& row) {
  return {gbk_to_utf8(row.title.view()), gbk_to_utf8(row.link_cell.view()), ""};
}

SearchResult search_site(const Session& session, const std::string& keyword,
                         const SiteWaitListener& on_site_wait) {
  const Text site(session.site);
  // The limits are copied so that this search's listener is set without touching the session that
  // other searches and resolutions share.
  PageFetchLimits limits = session.limits;
  limits.on_site_wait = on_site_wait;
  ResultsPage page = fetch_results(search_page_url(site, utf8_to_gbk(keyword), *session.definition), limits,
                                   session.cancel, session.pool);
  // The outcome fields are copied here, before page.text is moved out below.
  SearchResult result;
  result.whole = page.whole;
  result.ending = page.ending;
  result.connect_failure = page.connect_failure;
  result.status = page.status;
  result.site_wait = page.site_wait;
  // The page moves into the matcher: a results page can be tens of MiB, and copying it costs
  // about as much as scanning it.
  each_hit(std::move(page.text), site, [&result](const HitRow& row) {
    result.hits.push_back(hit_item(row));
    return true;
  }, nullptr, *session.definition);
  return result;
}

// For every failure except a link that is not the site's page, the result reads "reason (status
// text)", both in the run's language.
std::string LinkResolution::failure_words() const {
  if (failure == ResolveFailure::not_a_site_link) return reason_words;
  return fill(_("%1 (%2)"), {reason_words, error_words});
}

LinkResolution resolve_link(const Session& session, const std::string& link) {
  LinkResolution result;
  const Resolution resolution = resolve_hit(utf8_to_gbk(link), Text(session.site), session.limits,
                                            session.cancel, session.pool, *session.definition);
  if (resolution.ok()) {
    result.address = gbk_to_utf8(resolution.address.view());
    result.title = resolution.detail_title;
    return result;
  }
  // The window's status text decides the JSON "error": kNoLink for a link outside the site,
  // kResolveFailed for anything else.
  const bool no_link = resolution.failure == ResolveFailure::not_a_site_link;
  result.error = gbk_to_utf8(no_link ? texts::kNoLink : texts::kResolveFailed);
  // A non-empty foreign link gets a fixed English reason naming the site. An empty link has no
  // host to blame, so it falls back to the window's reason for the failure, converted from GBK.
  result.reason = no_link && !link.empty() ? "not a page of the site " + session.site
                                           : gbk_to_utf8(texts::resolve_failure_reason(resolution.failure));
  result.failure = resolution.failure;
  result.error_words = resolve_error_words(resolution.failure);
  // The window's words for a bad link ("线程参数错误，青重试！") speak of its own threads; the
  // command line says what is wrong with the link.
  result.reason_words = !no_link     ? resolve_failure_words(resolution.failure)
                        : link.empty() ? _("the link is empty")
                                       : fill(_("not a page of the site %1"), {session.site});
  return result;
}

}  // namespace tolvaren::cli
