// The look-ups of a folder's standards, several at once: each held standard's code and number
// looked up on the site (look_up_number) and judged (judge_edition). The requests share the
// limits' pacer, so --delay and the site's waits hold across all of them.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "collection/edition_check.h"
#include "collection/held_standards.h"
#include "http/connection_pool.h"
#include "site/page_fetch.h"
#include "site/site_definition.h"
#include "text/text.h"

namespace tolvaren {

// Look-ups at once by default: the site's connections a browser would open.
inline constexpr int kLookupsAtOnce = 4;

struct OutdatedSettings {
  Text site_host;
  PageFetchLimits limits;
  ConnectionPool* pool = nullptr;  // may be null: a connection per page
  const std::atomic<bool>* cancel = nullptr;  // may be null; true ends the look-ups left as failed
  int at_once = kLookupsAtOnce;
  std::shared_ptr<const SiteDefinition> definition;  // the site's; none: the built-in one
};

// Looks up the standard of `number`; replaced in tests.
using LookupFunction = std::function<NumberLookup(const StandardNumber& number)>;

// Called as each look-up finishes, in the order they finish, one at a time (under a lock).
using CheckDone = std::function<void(size_t index, const EditionCheck& check)>;

// The outcome of each of `held`, in its order. `on_done` (may be empty) hears of each as it
// finishes. With `lookup` empty, the site of `settings` is asked.
std::vector<EditionCheck> check_editions(const std::vector<HeldStandard>& held,
                                         const OutdatedSettings& settings, const CheckDone& on_done,
                                         LookupFunction lookup = {});

}  // namespace tolvaren
