// tolvaren-cli search: one hit per line, "TITLE<TAB>LINK", or a JSON array of the hits; with
// --number, the hits that carry that standard number, newest edition first.
#include <nlohmann/json.hpp>

#include <ostream>

#include "cli/commands.h"
#include "cli/keyword.h"
#include "cli/number_lookup.h"
#include "cli/output.h"
#include "cli/messages.h"
#include "cli/window_words.h"

namespace tolvaren::cli {

namespace {

void print_hits(const std::vector<BatchItem>& hits, bool json, Io& io) {
  if (json) {
    nlohmann::json list = nlohmann::json::array();
    for (const BatchItem& hit : hits) {
      const std::string url = hit.link.empty() ? "" : "http://" + hit.link;
      nlohmann::json entry = {{"title", hit.title}, {"link", hit.link}, {"url", url}};
      const TitleNumberFields number = title_number_fields(hit.title);
      if (number.number) entry["number"] = *number.number;
      if (number.year) entry["year"] = *number.year;
      list.push_back(std::move(entry));
    }
    io.out << list.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
  } else {
    for (const BatchItem& hit : hits) {
      io.out << one_line(hit.title) << '\t' << one_line(hit.link) << '\n';
    }
  }
}

}  // namespace

std::string one_line(std::string text) {
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  }
  return text;
}

int run_search(const Session& session, const std::string& keyword, bool json, Io& io) {
  if (!keyword_usable(keyword, io)) return kExitUsage;
  const SearchResult result = search_site(session, keyword);
  if (session.cancel->load()) return kExitInterrupted;
  if (result.hits.empty()) {
    io.err << proxy_failure_words(result.ending).value_or(search_failed_words()) << "\n";
    return kExitFailed;
  }
  print_hits(result.hits, json, io);
  if (const auto failure = output_failure(io)) return *failure;
  // The hits of a page cut off on the way are printed, but they are not all of them.
  if (!result.whole) {
    io.err << results_page_cut_words() << "\n";
    return kExitFailed;
  }
  return kExitOk;
}

int run_number_search(const Session& session, const std::string& number, bool json, Io& io) {
  const std::optional<StandardNumber> wanted = parse_standard_number(number);
  if (!wanted) {
    io.err << "tolvaren-cli: "
           << fill(_("%1: not a standard number (CODE NUMBER[-YEAR], e.g. GB 50016-2014)"),
                   {one_line(number)})
           << "\n";
    return kExitUsage;
  }
  const NumberLookup lookup = look_up_number(session, *wanted);
  if (session.cancel->load()) return kExitInterrupted;
  if (lookup.matches.empty()) {
    io.err << number_lookup_words(*wanted, lookup.hits_searched, lookup.ending) << "\n";
    return kExitFailed;
  }
  print_hits(match_items(lookup), json, io);
  if (const auto failure = output_failure(io)) return *failure;
  if (!lookup.whole) {
    io.err << results_page_cut_words() << "\n";
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace tolvaren::cli
