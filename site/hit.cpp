// Cutting hits out of a search-results page.
#include "site/hit.h"

#include <algorithm>
#include <string_view>
#include <utility>


namespace tolvaren {

namespace {

const Text kLinkStart("href=\"");
const Text kLinkEnd("\" target");
const Text kTitleStart("\xB1\xEA\xCC\xE2\xA3\xBA");  // 标题：
const Text kTitleEnd("&#xD");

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

// between(match, kTitleStart, kTitleEnd), with the end marker looked for from the start of the
// match first. The start marker is whole characters, so the character walk from position 1
// meets every character start that the walk from after it meets, and the first occurrence the
// one finds at or after that point is the one the other finds. On a whole match find_text takes
// its vectorised path; on the short stretch after the title it would walk byte by byte.
Text title_of(const Text& match) {
  const position found_left = find_text(match, kTitleStart, 1, true);
  if (found_left == kNotFound) return Text("");
  const position after_left = found_left + text_len(kTitleStart);
  position found_right = find_text(match, kTitleEnd, 1, true);
  if (found_right != kNotFound && found_right < after_left) {
    found_right = find_text(match, kTitleEnd, after_left, true);
  }
  if (found_right == kNotFound) return Text("");
  return text_mid(match, after_left, found_right - after_left);
}

}  // namespace

HitRow cut_hit(const Text& match, const Text& site_host) {
  HitRow row;
  row.title = title_of(match);
  const std::string_view link = between(match, kLinkStart, kLinkEnd);
  if (!link.empty()) row.link_cell = concat_text({site_host, link});
  return row;
}

Text hit_marker_text(HitMarker marker) {
  switch (marker) {
    case HitMarker::hit_start:
      return kLinkStart;
    case HitMarker::hit_end:
      return kTitleEnd;
    case HitMarker::title_start:
      return kTitleStart;
    case HitMarker::link_end:
      return kLinkEnd;
  }
  return Text();
}

std::vector<HitMarker> missing_hit_markers(const Text& text) {
  std::vector<HitMarker> missing;
  for (const HitMarker marker : kHitMarkers) {
    // The hit pattern finds a hit's start and end case for case; cut_hit folds ASCII case for
    // the title's start and the link's end.
    const bool fold = marker == HitMarker::title_start || marker == HitMarker::link_end;
    if (find_text(text, hit_marker_text(marker), 1, fold) == kNotFound) missing.push_back(marker);
  }
  return missing;
}

int32_t find_hits(RegexMatcher& matcher, Text page, bool* more_than_listed) {
  // One match beyond the cap tells a page that holds more from one that holds exactly that many.
  matcher.set_match_limit(kMaxHitsPerPage + 1);
  matcher.execute(kHitPattern, std::move(page), /*ignore_case=*/false, /*multiline=*/true,
                  /*global=*/true);
  if (more_than_listed != nullptr) *more_than_listed = matcher.match_count() > kMaxHitsPerPage;
  return std::min(matcher.match_count(), kMaxHitsPerPage);
}

}  // namespace tolvaren
