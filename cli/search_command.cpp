// tolvaren-cli search: one hit per line, "TITLE<TAB>LINK", or a JSON array of the hits.
#include <nlohmann/json.hpp>

#include <ostream>

#include "app/texts.h"
#include "text/charset.h"
#include "cli/commands.h"
#include "cli/keyword.h"
#include "cli/output.h"

namespace tolvaren::cli {

std::string one_line(std::string text) {
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  }
  return text;
}

int run_search(const Session& session, const std::string& keyword, bool json, Io& io) {
  if (!keyword_usable(keyword, io)) return kExitUsage;
  const SearchResult result = search_site(session, keyword);
  const std::vector<SearchHit>& hits = result.hits;
  if (session.cancel->load()) return kExitInterrupted;
  if (hits.empty()) {
    io.err << gbk_to_utf8(texts::kSearchFailed) << "\n";
    return kExitFailed;
  }
  if (json) {
    nlohmann::json list = nlohmann::json::array();
    for (const SearchHit& hit : hits) {
      const std::string url = hit.link.empty() ? "" : "http://" + hit.link;
      list.push_back({{"title", hit.title}, {"link", hit.link}, {"url", url}});
    }
    io.out << list.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
  } else {
    for (const SearchHit& hit : hits) {
      io.out << one_line(hit.title) << '\t' << one_line(hit.link) << '\n';
    }
  }
  if (const auto failure = output_failure(io)) return *failure;
  // The hits of a page cut off on the way are printed, but they are not all of them.
  if (!result.whole) {
    io.err << gbk_to_utf8(texts::kResultsPageCut) << "\n";
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace tolvaren::cli
