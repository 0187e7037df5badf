// Cutting hits out of a search-results page.
#include "app/hit.h"

#include "text/charset.h"
#include "text/extract.h"

namespace tolvaren {

namespace {

const Text kLinkStart("href=\"");
const Text kLinkEnd("\" target");
const Text kTitleStart("\xB1\xEA\xCC\xE2\xA3\xBA");  // 标题：
const Text kTitleEnd("&#xD");

}  // namespace

HitRow cut_hit(const Text& match, const Text& site_host) {
  HitRow row;
  row.title = text_between(match, kTitleStart, kTitleEnd);
  const Text link = text_between(match, kLinkStart, kLinkEnd);
  if (!link.empty()) row.link_cell = concat_text({site_host, link});
  return row;
}

Text results_page_text(const Bytes& body) {
  Bytes gbk = convert_charset(body, Text("utf-8"), Text("GBK"), 0);
  // As to_text (the bytes up to the first zero byte), without a second copy of the page.
  return Text(std::move(gbk.data()));
}

}  // namespace tolvaren
