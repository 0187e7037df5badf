#include "cli/search_failure.h"

#include <ostream>

#include "cli/messages.h"
#include "cli/window_words.h"

namespace tolvaren::cli {

namespace {

// What failed on the way to the results page; nullptr when a page came whole (or was cut off),
// so that its missing hits are the search's own result.
const char* connection_cause(ConnectFailure failure) {
  switch (failure) {
    case ConnectFailure::name_not_resolved: return N_("the site's name does not resolve");
    case ConnectFailure::refused: return N_("the site refused the connection");
    case ConnectFailure::timed_out: return N_("the site did not answer in time");
    case ConnectFailure::unreachable: return N_("the site cannot be reached");
    case ConnectFailure::none:
    case ConnectFailure::cancelled: break;
  }
  return nullptr;
}

// The cause, and where to look further.
std::string with_check(const std::string& cause) {
  return fill(_("%1 (tolvaren-cli check shows where the road to the site breaks)"), {cause});
}

}  // namespace

std::string search_failure_text(const SearchResult& result) {
  if (auto proxy = proxy_failure_words(result.ending)) return std::move(*proxy);
  if (result.ending == TransferEnd::no_response) {
    const char* cause = connection_cause(result.connect_failure);
    return with_check(cause != nullptr ? _(cause) : _("the site sent no reply"));
  }
  // The site answers a search without hits with 404 and an empty page.
  if (result.status != 0 && result.status != 404 && (result.status < 200 || result.status > 299)) {
    std::string text = fill(_("the site answered HTTP status %1"), {std::to_string(result.status)});
    if (result.site_wait) text += _(", ") + site_wait_words(static_cast<int>(result.site_wait->count()));
    return with_check(text);
  }
  return search_failed_words();
}

SiteWaitListener site_wait_teller(Io& io) {
  return [&io](int seconds) { io.err << site_wait_words(seconds) << "\n" << std::flush; };
}

}  // namespace tolvaren::cli
