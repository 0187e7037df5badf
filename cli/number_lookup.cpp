#include "cli/number_lookup.h"

namespace tolvaren::cli {

NumberLookup look_up_number(const Session& session, const StandardNumber& wanted) {
  SearchResult result = search_site(session, wanted.search_keyword());
  std::vector<std::string> titles;
  titles.reserve(result.hits.size());
  for (const BatchItem& hit : result.hits) titles.push_back(hit.title);
  const TitleMatches chosen = matching_titles(wanted, titles);

  NumberLookup lookup;
  lookup.hits_searched = result.hits.size();
  lookup.tied = chosen.tied;
  lookup.whole = result.whole;
  for (size_t index : chosen.indices) lookup.matches.push_back(std::move(result.hits[index]));
  return lookup;
}

std::string not_found_reason(const StandardNumber& wanted, size_t hits_searched) {
  return "未找到：" + wanted.normalised() + "（搜索到 " + std::to_string(hits_searched) + " 条结果）";
}

TitleNumberFields title_number_fields(const std::string& title) {
  TitleNumberFields fields;
  if (const std::optional<StandardNumber> number = title_number(title)) {
    fields.number = number->normalised();
    fields.year = number->year;
  }
  return fields;
}

}  // namespace tolvaren::cli
