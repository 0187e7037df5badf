// tolvaren-cli resolve: "LINK<TAB>ADDRESS" per link, or a JSON array; the links are resolved
// a few at a time and printed in the order given.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <ostream>
#include <thread>

#include "cli/commands.h"
#include "cli/number_lookup.h"
#include "cli/output.h"
#include "cli/window_words.h"

namespace tolvaren::cli {

// Each result goes into slot k of a vector sized to the links, so the output keeps the given order
// whatever order the resolvers finish in.
int run_resolve(const Session& session, const std::vector<std::string>& links, bool json,
                Io& io) {
  std::vector<LinkResolution> results(links.size());
  std::atomic<size_t> next{0};
  {
    std::vector<std::jthread> resolvers;
    // Starts no more threads than there are links or than kMaxSiteConnections. With no links none
    // start, and the JSON form prints an empty array and exits with kExitOk.
    const size_t count = std::min<size_t>(kMaxSiteConnections, links.size());
    for (size_t i = 0; i < count; ++i) {
      resolvers.emplace_back([&] {
        // Each thread claims the next index atomically, so each link is resolved by at most one
        // thread. A cancel stops new claims.
        for (size_t k = next++; k < links.size() && !session.cancel->load(); k = next++) {
          results[k] = resolve_link(session, links[k]);
        }
      });
    }
  }
  // The jthreads joined at the closing brace, so every result is written before this point. A
  // cancelled run prints nothing.
  if (session.cancel->load()) return kExitInterrupted;

  bool failed = false;
  nlohmann::json list = nlohmann::json::array();
  for (size_t k = 0; k < links.size(); ++k) {
    const LinkResolution& r = results[k];
    failed = failed || !r.ok();
    if (json) {
      nlohmann::json entry = {{"link", links[k]}};
      if (r.ok()) {
        entry["address"] = r.address;
        // The link names no standard; the detail page's title does, where it has one.
        if (!r.title.empty()) entry["title"] = r.title;
        const TitleNumberFields number = title_number_fields(r.title);
        if (number.number) entry["number"] = *number.number;
        if (number.year) entry["year"] = *number.year;
      } else {
        entry["error"] = r.error;
        entry["reason"] = r.reason;
        entry["code"] = resolve_failure_code(r.failure);
      }
      list.push_back(std::move(entry));
    } else if (r.ok()) {
      io.out << one_line(links[k]) << '\t' << one_line(r.address) << '\n';
    } else {
      io.err << "tolvaren-cli: " << one_line(links[k]) << ": " << r.reason_words << "\n";
    }
  }
  if (json) io.out << list.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
  if (const auto failure = output_failure(io)) return *failure;
  // A failed link fails the run only after every link, good or bad, has been printed.
  return failed ? kExitFailed : kExitOk;
}

}  // namespace tolvaren::cli
