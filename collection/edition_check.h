// Whether a saved edition is still the newest the site lists: the outcome of one standard's
// look-up by number (site/number_lookup.h), in kinds each program puts in its own words.
#pragma once

#include <optional>
#include <string>

#include "site/hit.h"
#include "site/number_lookup.h"
#include "site/standard_number.h"

namespace tolvaren {

enum class EditionState {
  current,  // the saved edition is the newest the site lists
  newer,    // the site lists a newer edition
  gone,     // the site's whole results page lists no edition of it any more
  failed,   // the look-up failed or its results page came cut: nothing can be said
};

struct EditionCheck {
  EditionState state = EditionState::failed;
  std::optional<StandardNumber> site_newest;  // the newest edition the site lists (current, newer)
  HitRow newest_hit;                          // its hit (GBK, as the result list keeps it)
  size_t hits_searched = 0;                   // failed: how many hits the search gave
  TransferEnd ending = TransferEnd::no_response;  // failed: how the results page ended
};

// The outcome for the saved edition `held` of the look-up `lookup` of its code and number. A
// saved number without a year counts as older than every dated edition, as matching_titles
// ranks it.
EditionCheck judge_edition(const StandardNumber& held, const NumberLookup& lookup);

// The edition of `wanted`'s standard that `title` (UTF-8) is: the first of that standard it
// names, since a later one is a note ("GB 50016-2006 规范（已被GB 50016-2014代替）" is the 2006
// edition); nullopt when it names none.
std::optional<StandardNumber> edition_in_title(const StandardNumber& wanted, std::string_view title);

}  // namespace tolvaren
