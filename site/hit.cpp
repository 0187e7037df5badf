// Cutting hits out of a search-results page.
#include "site/hit.h"

#include <algorithm>
#include <string_view>
#include <utility>


namespace tolvaren {

namespace {

// The bytes text_between(text, left, right) gives with its defaults, for markers without the
// quote placeholder, as a view into `text`: the same searches, without rewriting the markers or
// copying the piece for every hit.
std::string_view between(const Text& text, const Text& left, const Text& right) {
  const position found_left = find_text(text, left, 1, true);
  if (found_left == kNotFound) return {};
  const position after_left = found_left + text_len(left);
  const position found_right = find_text(text, right, after_left, true);
  if (found_right == kNotFound || found_right <= after_left) return {};
  return text.view().substr(static_cast<size_t>(after_left) - 1,
                            static_cast<size_t>(found_right - after_left));
}

// between(match, title_start, hit_end), with the end marker looked for from the start of the
// match first. The start marker is whole characters, so the character walk from position 1
// meets every character start that the walk from after it meets, and the first occurrence the
// one finds at or after that point is the one the other finds. On a whole match find_text takes
// its vectorised path; on the short stretch after the title it would walk byte by byte.
Text title_of(const Text& match, const Text& title_start, const Text& title_end) {
  const position found_left = find_text(match, title_start, 1, true);
  if (found_left == kNotFound) return Text("");
  const position after_left = found_left + text_len(title_start);
  position found_right = find_text(match, title_end, 1, true);
  if (found_right != kNotFound && found_right < after_left) {
    found_right = find_text(match, title_end, after_left, true);
  }
  if (found_right == kNotFound) return Text("");
  return text_mid(match, after_left, found_right - after_left);
}

}  // namespace

HitRow cut_hit(const Text& match, const Text& site_host, const SiteDefinition& definition) {
  HitRow row;
  row.title = title_of(match, definition.marker(DefinitionKey::title_start),
                       definition.marker(DefinitionKey::hit_end));
  const std::string_view link = between(match, definition.marker(DefinitionKey::hit_start),
                                        definition.marker(DefinitionKey::link_end));
  if (!link.empty()) row.link_cell = concat_text({site_host, link});
  return row;
}

DefinitionKey hit_marker_key(HitMarker marker) {
  switch (marker) {
    case HitMarker::hit_start:
      return DefinitionKey::hit_start;
    case HitMarker::hit_end:
      return DefinitionKey::hit_end;
    case HitMarker::title_start:
      return DefinitionKey::title_start;
    case HitMarker::link_end:
      return DefinitionKey::link_end;
  }
  return DefinitionKey::hit_start;
}

Text hit_marker_text(HitMarker marker, const SiteDefinition& definition) {
  return definition.marker(hit_marker_key(marker));
}

std::vector<HitMarker> missing_hit_markers(const Text& text, const SiteDefinition& definition) {
  std::vector<HitMarker> missing;
  for (const HitMarker marker : kHitMarkers) {
    // The hit pattern finds a hit's start and end case for case; cut_hit folds ASCII case for
    // the title's start and the link's end.
    const bool fold = marker == HitMarker::title_start || marker == HitMarker::link_end;
    if (find_text(text, hit_marker_text(marker, definition), 1, fold) == kNotFound) missing.push_back(marker);
  }
  return missing;
}

int32_t find_hits(RegexMatcher& matcher, Text page, bool* more_than_listed,
                  const SiteDefinition& definition) {
  // One match beyond the cap tells a page that holds more from one that holds exactly that many.
  matcher.set_match_limit(kMaxHitsPerPage + 1);
  matcher.execute(definition.hit_pattern(), std::move(page), /*ignore_case=*/false, /*multiline=*/true,
                  /*global=*/true);
  if (more_than_listed != nullptr) *more_than_listed = matcher.match_count() > kMaxHitsPerPage;
  return std::min(matcher.match_count(), kMaxHitsPerPage);
}

}  // namespace tolvaren
