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
#include "cli/search_failure.h"
#include "text/charset.h"
#include "text/utf8.h"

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

// Characters a terminal acts on instead of showing: the C0 and C1 controls (U+009B opens an
// escape sequence as ESC [ does) and the marks and overrides that reorder the text around them.
bool acts_on_terminal(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return true;
  if (c == 0x61C || c == 0x200E || c == 0x200F) return true;  // ALM, LRM, RLM
  if (c >= 0x202A && c <= 0x202E) return true;                 // embeddings and overrides
  return c >= 0x2066 && c <= 0x2069;                           // isolates
}

}  // namespace

std::string one_line(std::string text) {
  std::string line;
  line.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const size_t length = utf8_sequence_length(text, i);
    // A byte of no sequence stays, but for the C1 range, which a terminal not in UTF-8 reads as
    // a control.
    const bool control = length == 0 ? (static_cast<unsigned char>(text[i]) & 0xE0) == 0x80
                                     : acts_on_terminal(utf8_code_point(text, i, length));
    const size_t taken = length == 0 ? 1 : length;
    if (control) {
      line += ' ';
    } else {
      line.append(text, i, taken);
    }
    i += taken;
  }
  return line;
}

int run_search(const Session& session, const std::string& keyword, bool json, Io& io) {
  if (!keyword_usable(keyword, io)) return kExitUsage;
  const SearchResult result = search_site(session, keyword, site_wait_teller(io));
  if (session.cancel->load()) return kExitInterrupted;
  if (result.hits.empty()) {
    io.err << search_failure_text(result) << "\n";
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
