/*
 * Runs the site's look-up by standard number with the session's site, limits, cancel flag, pool
 * and definition, and turns its results into the UTF-8 items and --json fields that the commands
 * print.
 */
#include "cli/number_lookup.h"

namespace tolvaren::cli {

NumberLookup look_up_number(const Session& session, const StandardNumber& wanted) {
  return tolvaren::look_up_number(wanted, Text(session.site), session.limits, session.cancel,
                                  session.pool, *session.definition);
}

std::vector<BatchItem> match_items(const NumberLookup& lookup) {
  std::vector<BatchItem> items;
  for (const HitRow& row : lookup.matches) items.push_back(hit_item(row));
  return items;
}

TitleNumberFields title_number_fields(const std::string& title) {
  TitleNumberFields fields;
  // A title with no number that parses leaves both fields empty, so --json leaves them out.
  if (const std::optional<StandardNumber> number = title_number(title)) {
    fields.number = number->normalised();
    fields.year = number->year;
  }
  return fields;
}

}  // namespace tolvaren::cli
