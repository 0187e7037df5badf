/*
 * Judges one held standard against its look-up by number. The first match is taken as the site's
 * newest, its edition is read from its GBK title, and the years are compared. edition_in_title
 * picks the first number in a title that belongs to the wanted standard.
 */
#include "collection/edition_check.h"

#include "text/charset.h"

namespace tolvaren {

std::optional<StandardNumber> edition_in_title(const StandardNumber& wanted, std::string_view title) {
  for (const StandardNumber& number : standard_numbers_in(title)) {
    // The first number of the same standard wins, so a later one in the title, such as a note of
    // what replaced it, is ignored.
    if (same_standard(number, wanted)) return number;
  }
  return std::nullopt;
}

EditionCheck judge_edition(const StandardNumber& held, const NumberLookup& lookup) {
  EditionCheck check;
  check.hits_searched = lookup.hits_searched;
  check.ending = lookup.ending;
  // A page cut on the way may have lost the newest edition: never "current" on it.
  if (!lookup.whole) return check;
  if (lookup.matches.empty()) {
    check.state = EditionState::gone;
    return check;
  }
  check.newest_hit = lookup.matches.front();
  check.site_newest = edition_in_title(held, gbk_to_utf8(check.newest_hit.title.view()));
  // A hit whose title names no edition of the standard counts as undated, so the outcome is
  // current.
  if (!check.site_newest) check.site_newest = StandardNumber{held.code, held.number, std::nullopt};
  const int saved_year = held.year.value_or(-1);
  const int site_year = check.site_newest->year.value_or(-1);
  // A missing year counts as -1: a saved undated GB 50016 against a site 2014 gives 2014 > -1, so
  // newer.
  check.state = site_year > saved_year ? EditionState::newer : EditionState::current;
  return check;
}

}  // namespace tolvaren
