/*
 * Runs the checks on up to at_once workers, the calling thread among them. The workers take held
 * standards in turn from a shared atomic counter, look each one up and judge it, and write each
 * outcome into its own slot. Result writes and on_done calls are serialised by one mutex, so
 * callbacks never overlap.
 */
#include "collection/outdated_check.h"

#include <algorithm>
#include <mutex>
#include <thread>

namespace tolvaren {

std::vector<EditionCheck> check_editions(const std::vector<HeldStandard>& held,
                                         const OutdatedSettings& settings, const CheckDone& on_done,
                                         LookupFunction lookup) {
  if (!lookup) {
    // The default captures settings by reference; it is used only within this call.
    lookup = [&settings](const StandardNumber& number) {
      // Without a year: every edition is listed, newest first.
      const StandardNumber any_edition{number.code, number.number, std::nullopt};
      return look_up_number(any_edition, settings.site_host, settings.limits, settings.cancel, settings.pool,
                            settings.definition != nullptr ? *settings.definition
                                                           : builtin_site_definition());
    };
  }
  std::vector<EditionCheck> checks(held.size());
  // Each fetch_add hands out a distinct index, so no standard is looked up twice.
  std::atomic<size_t> next{0};
  std::mutex done_mutex;
  const auto work = [&] {
    for (size_t index; (index = next.fetch_add(1)) < held.size();) {
      EditionCheck check;
      // Once cancel is set, the standards not yet taken keep the failed state with a cancelled
      // ending, and no request is made.
      if (settings.cancel == nullptr || !settings.cancel->load()) {
        check = judge_edition(held[index].number, lookup(held[index].number));
      } else {
        check.ending = TransferEnd::cancelled;
      }
      const std::lock_guard<std::mutex> guard(done_mutex);
      checks[index] = check;
      if (on_done) on_done(index, checks[index]);
    }
  };
  // at_once is clamped to at least 1, then to the number of standards. With 10 held and at_once 4,
  // that is three new threads plus this one; with none held it is zero, and no work runs.
  const size_t threads = std::min<size_t>(static_cast<size_t>(std::max(1, settings.at_once)), held.size());
  std::vector<std::thread> workers;
  for (size_t i = 1; i < threads; ++i) workers.emplace_back(work);
  // The calling thread works too, then waits for the rest.
  if (threads > 0) work();
  for (std::thread& worker : workers) worker.join();
  return checks;
}

}  // namespace tolvaren
