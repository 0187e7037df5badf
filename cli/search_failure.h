// Why a search gave no hits, in tolvaren-cli's words. A site that cannot be reached is named by
// its cause (its name does not resolve, the connection is refused, it did not answer in time, an
// HTTP status) with a pointer to `tolvaren-cli check`, so that it never reads as a search without
// hits; that one (a whole page without hits, or the 404 the site answers it with) keeps the
// window's words. A wait the site asks for is shown as it begins.
#pragma once

#include <functional>
#include <string>

#include "cli/cli.h"
#include "cli/session.h"

namespace tolvaren::cli {

// The one line (UTF-8, no line end) for a search whose `result` holds no hit.
std::string search_failure_text(const SearchResult& result);

// Says each wait the site asks for ("the site asks to wait N s") on a line of standard error, for
// search_site's on_site_wait. REQUIRES: nothing else writes to standard error meanwhile.
SiteWaitListener site_wait_teller(Io& io);

}  // namespace tolvaren::cli
