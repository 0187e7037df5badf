// The texts that tolvaren-cli shares with the window (app/texts.h, download/download_error.h,
// download/progress_text.h), in the run's language: the window keeps its Chinese bytes, and the
// catalogue's Chinese for each English msgid here is exactly the window's text (a test holds
// them together). Also the language-free codes that --json gives beside such a reason.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "download/download_error.h"
#include "download/download_job.h"
#include "http/web_request.h"
#include "site/number_list.h"
#include "site/number_lookup.h"
#include "site/resolution.h"
#include "site/standard_number.h"

namespace tolvaren::cli {

// texts::kSearchFailed, kResultsPageCut, kNoKeyword.
std::string search_failed_words();
std::string results_page_cut_words();
std::string no_keyword_words();

// texts::proxy_failure_text: the words for a page fetch that ended at its proxy; nullopt for
// any other ending.
std::optional<std::string> proxy_failure_words(TransferEnd ending);

// texts::resolve_failure_reason: why a link has no address.
std::string resolve_failure_words(ResolveFailure failure);
// The status text the window shows for it: texts::kNoLink for a link that is not the site's,
// else texts::kResolveFailed.
std::string resolve_error_words(ResolveFailure failure);
// The failure's code for --json: "not_a_site_link", "detail_page_empty", ...
const char* resolve_failure_code(ResolveFailure failure);

// texts::number_lookup_reason: why a look-up by number gave nothing to download.
std::string number_lookup_words(const StandardNumber& wanted, size_t hits_searched,
                                TransferEnd ending);

// texts::number_lookup_failure: why a look-up by number chose no edition; "" when it chose one.
std::string number_lookup_failure_words(const StandardNumber& wanted, const NumberLookup& lookup);

// texts::skipped_list_lines: the lines of a number list skipped for holding no standard number.
std::vector<std::string> skipped_list_words(const NumberList& list);

// describe_site_wait: the site has asked to wait `seconds`.
std::string site_wait_words(int seconds);

// describe_download_error: why a download did not complete, one sentence.
std::string download_failure_words(const DownloadError& error);

// describe_amount and describe_rate of the progress display.
std::string amount_words(const DownloadProgress& progress);
std::string rate_words(const DownloadProgress& progress);

}  // namespace tolvaren::cli
