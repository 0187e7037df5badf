// Looking a standard up by its number: the site is searched with the number's code and number
// (every edition is listed), and the hits whose titles hold that number are chosen, newest
// edition first (only the asked edition when the number has a year).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/session.h"
#include "site/standard_number.h"

namespace tolvaren::cli {

struct NumberLookup {
  std::vector<BatchItem> matches;  // newest edition first, page order among equals
  size_t hits_searched = 0;        // how many hits the search gave
  bool tied = false;               // the first two matches are the same edition
  bool whole = false;              // the results page came whole
};

// Searches for `wanted.search_keyword()` and keeps the hits whose titles hold `wanted`.
NumberLookup look_up_number(const Session& session, const StandardNumber& wanted);

// "未找到：NUMBER（搜索到 N 条结果）": why a number has no hit to download.
std::string not_found_reason(const StandardNumber& wanted, size_t hits_searched);

// The number a hit's title holds, for --json: {"number": "GB 50016-2014", "year": 2014}, either
// left out where the title holds none.
struct TitleNumberFields {
  std::optional<std::string> number;
  std::optional<int> year;
};
TitleNumberFields title_number_fields(const std::string& title);

}  // namespace tolvaren::cli
