#include "download/content_check.h"

#include "download/content_kind.h"
#include "download/file_name.h"
#include "text/ascii_case.h"

namespace tolvaren {

namespace {

ContentVerdict refused(DownloadFailure failure, std::string detail = {}) {
  ContentVerdict verdict;
  verdict.error.failure = failure;
  verdict.error.detail = std::move(detail);
  return verdict;
}

std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

bool is_text_media_type(std::string_view content_type) {
  std::string_view type = trim_blanks(content_type.substr(0, content_type.find(';')));
  if (starts_with_ignoring_case(type, "text/")) return true;
  for (const std::string_view text_type :
       {"application/xml", "application/json", "application/javascript", "application/ecmascript"}) {
    if (equals_ignoring_case(type, text_type)) return true;
  }
  // application/xhtml+xml, image/svg+xml, application/problem+json, ...
  return ends_with_ignoring_case(type, "+xml") || ends_with_ignoring_case(type, "+json");
}

ContentVerdict check_content(std::string_view head, int64_t body_bytes, std::string_view content_type,
                             const std::string& name) {
  const ContentKind kind = sniff_content(head);
  switch (kind) {
    case ContentKind::empty:
      return refused(DownloadFailure::empty_body);
    case ContentKind::blank:
      // Blanks only, or a whole head of blanks before whatever a page hides behind them.
      return refused(body_bytes > static_cast<int64_t>(head.size()) ? DownloadFailure::not_a_document
                                                                     : DownloadFailure::empty_body);
    case ContentKind::web_page:
    case ContentKind::text:
      return refused(DownloadFailure::not_a_document, web_page_title(head));
    case ContentKind::gzip:
      if (!name_fits_content(name, kind)) return refused(DownloadFailure::encoded_body, "gzip");
      break;
    case ContentKind::unknown:
      if (is_text_media_type(content_type)) return refused(DownloadFailure::not_a_document);
      break;
    default:
      break;
  }
  // A name the body agrees with stays as it is (the user may have chosen it); a changed one is
  // made safe and cut again, for its new extension.
  ContentVerdict verdict;
  const std::string named = name_for_content(name, kind);
  verdict.name = named == name ? name : sanitize_file_name(named);
  return verdict;
}

}  // namespace tolvaren
