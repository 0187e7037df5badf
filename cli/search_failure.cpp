#include "cli/search_failure.h"

#include <ostream>

#include "app/texts.h"
#include "download/progress_text.h"
#include "text/charset.h"

namespace tolvaren::cli {

namespace {

// What failed on the way to the results page; nullptr when a page came whole (or was cut off),
// so that its missing hits are the search's own result.
const char* connection_cause(ConnectFailure failure) {
  switch (failure) {
    case ConnectFailure::name_not_resolved: return "the site's name does not resolve";
    case ConnectFailure::refused: return "the site refused the connection";
    case ConnectFailure::timed_out: return "the site did not answer in time";
    case ConnectFailure::unreachable: return "the site cannot be reached";
    case ConnectFailure::none:
    case ConnectFailure::cancelled: break;
  }
  return nullptr;
}

constexpr char kSeeCheck[] = " (tolvaren-cli check shows where the road to the site breaks)";

}  // namespace

std::string search_failure_text(const SearchResult& result) {
  if (const char* proxy = texts::proxy_failure_text(result.ending)) return gbk_to_utf8(proxy);
  if (result.ending == TransferEnd::no_response) {
    const char* cause = connection_cause(result.connect_failure);
    return std::string(cause != nullptr ? cause : "the site sent no reply") + kSeeCheck;
  }
  // The site answers a search without hits with 404 and an empty page.
  if (result.status != 0 && result.status != 404 && (result.status < 200 || result.status > 299)) {
    std::string text = "the site answered HTTP status " + std::to_string(result.status);
    if (result.site_wait) text += ", " + describe_site_wait(static_cast<int>(result.site_wait->count()));
    return text + kSeeCheck;
  }
  return gbk_to_utf8(texts::kSearchFailed);
}

std::function<void(int seconds)> site_wait_teller(Io& io) {
  return [&io](int seconds) { io.err << describe_site_wait(seconds) << "\n" << std::flush; };
}

}  // namespace tolvaren::cli
