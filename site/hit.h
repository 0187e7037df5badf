// The scraping of a search-results page: the page text the hit pattern runs over, and the
// result-list row cut out of one hit.
#pragma once

#include <cstdint>
#include <vector>

#include "regex/regex_matcher.h"
#include "site/site_definition.h"
#include "text/text.h"

namespace tolvaren {

// The built-in definition's hit: "href=" and a double quote, then the shortest run up to "&#xD",
// within one line (SiteDefinition::hit_pattern gives a definition's).
// Run with ignore_case false, multiline true, global true.
inline constexpr char kHitPattern[] = "href=\".*?&#xD";

// The most hits a search lists of one page; the rest of the page is ignored. A real results
// page holds tens: a page with more is hostile, and a row for each of a million hits would keep
// the window busy for minutes and take gigabytes.
inline constexpr int32_t kMaxHitsPerPage = 50'000;

// Runs the definition's hit pattern over `page` in `matcher`, which keeps no more than the
// first kMaxHitsPerPage + 1 matches, and returns how many of them to list (at most
// kMaxHitsPerPage). `more_than_listed` (may be null) tells whether the page holds more hits.
int32_t find_hits(RegexMatcher& matcher, Text page, bool* more_than_listed = nullptr,
                  const SiteDefinition& definition = builtin_site_definition());

// One row of the result list.
struct HitRow {
  Text title;      // column 0: between "标题：" and "&#xD"; empty when a marker is missing
  Text link_cell;  // column 1: site_host followed by the link; empty when the link is
};

// The row of one hit's text `match`: the link lies between hit_start and link_end ("href=\""
// and "\" target", ASCII case folded), the title between title_start and hit_end; a missing or
// empty link leaves column 1 empty, never site_host alone.
HitRow cut_hit(const Text& match, const Text& site_host,
               const SiteDefinition& definition = builtin_site_definition());

// The markers a hit is found and cut by, for telling why a results page gives no hit or a hit
// no row.
enum class HitMarker {
  hit_start,    // "href=\"", where a hit and its link start
  hit_end,      // "&#xD", where a hit and its title end
  title_start,  // "标题："
  link_end,     // "\" target"
};
inline constexpr HitMarker kHitMarkers[] = {HitMarker::hit_start, HitMarker::hit_end,
                                            HitMarker::title_start, HitMarker::link_end};

// The marker's bytes (GBK) in `definition`, and its key there.
Text hit_marker_text(HitMarker marker, const SiteDefinition& definition = builtin_site_definition());
DefinitionKey hit_marker_key(HitMarker marker);

// The markers `text` (a results page, or one hit's text) does not hold anywhere, in the order
// of kHitMarkers; each is looked for as the hit pattern and cut_hit look for it.
std::vector<HitMarker> missing_hit_markers(
    const Text& text, const SiteDefinition& definition = builtin_site_definition());

}  // namespace tolvaren
