/*
 * Pulls the download page's path out of a detail page, then the absolute download address out of
 * that download page.
 */
#include "app/download_page.h"

#include "text/extract.h"

namespace tolvaren {

Text download_page_path(const Text& detail_page) {
  return text_between(detail_page, "open('", "')");
}

Text download_address(const Text& download_page) {
  const Text link = text_between(download_page, "href=\"http://", "style=\"color");
  return concat_text({"http://", text_before(link, "\"")});
}

}  // namespace tolvaren
