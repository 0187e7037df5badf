// Looking a standard up by its number: the site is searched with the number's code and number
// (every edition is listed), and the hits whose titles hold that number are chosen, newest
// edition first (only the asked edition when the number has a year). tolvaren-cli, the window's
// number box and the benchmarks all take it.
#pragma once

#include <atomic>
#include <cstddef>
#include <vector>

#include "site/hit.h"
#include "site/page_fetch.h"
#include "site/standard_number.h"
#include "text/text.h"

namespace tolvaren {

struct NumberLookup {
  std::vector<HitRow> matches;  // newest edition first, page order among equals
  size_t hits_searched = 0;     // how many hits the search gave
  bool tied = false;            // the first two matches are the same edition
  bool whole = false;           // the results page came whole
  TransferEnd ending = TransferEnd::no_response;  // how the results page's fetch ended
};

// Searches `site_host` for `wanted.search_keyword()` and keeps the hits whose titles hold
// `wanted`. `cancel` (may be null) ends the search early; over a connection of `pool` when one
// is given.
NumberLookup look_up_number(const StandardNumber& wanted, const Text& site_host,
                            const PageFetchLimits& limits, const std::atomic<bool>* cancel,
                            ConnectionPool* pool = nullptr,
                            const SiteDefinition& definition = builtin_site_definition());

}  // namespace tolvaren
