#include "download/content_check.h"

#include "download/content_kind.h"
#include "download/file_name.h"
#include "text/ascii_case.h"

namespace tolvaren {

namespace {

bool names_a_web_page(const std::string& name) {
  for (const std::string_view extension : {".htm", ".html", ".xhtml", ".xml"}) {
    if (ends_with_ignoring_case(name, extension)) return true;
  }
  return false;
}

}  // namespace

ContentVerdict check_content(std::string_view head, const std::string& name) {
  ContentVerdict verdict;
  const ContentKind kind = sniff_content(head);
  if (kind == ContentKind::empty) {
    verdict.error.failure = DownloadFailure::empty_body;
    return verdict;
  }
  if (kind == ContentKind::web_page && !names_a_web_page(name)) {
    verdict.error.failure = DownloadFailure::not_a_document;
    verdict.error.detail = web_page_title(head);
    return verdict;
  }
  // A name the body agrees with stays as it is (the user may have chosen it); a changed one is
  // made safe and cut again, for its new extension.
  const std::string named = name_for_content(name, kind);
  verdict.name = named == name ? name : sanitize_file_name(named);
  return verdict;
}

}  // namespace tolvaren
