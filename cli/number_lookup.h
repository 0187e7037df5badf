// tolvaren-cli's side of a look-up by number: the site's look-up (site/number_lookup.h) in the
// session's terms, with its hits as UTF-8 items, and the number fields of --json.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/session.h"
#include "site/number_lookup.h"

namespace tolvaren::cli {

// The look-up of `wanted` on the session's site (look_up_number).
NumberLookup look_up_number(const Session& session, const StandardNumber& wanted);

// The matches of `lookup` as UTF-8 items, newest edition first.
std::vector<BatchItem> match_items(const NumberLookup& lookup);

// The number a hit's title holds, for --json: {"number": "GB 50016-2014", "year": 2014}, either
// left out where the title holds none.
struct TitleNumberFields {
  std::optional<std::string> number;
  std::optional<int> year;
};
TitleNumberFields title_number_fields(const std::string& title);

}  // namespace tolvaren::cli
