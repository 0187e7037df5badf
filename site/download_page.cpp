#include "site/download_page.h"

#include <algorithm>
#include <string_view>

#include "text/extract.h"

namespace tolvaren {

namespace {

const Text kLinkStart("open('");
const Text kLinkEnd("')");
const Text kAddressStart("href=\"http://");
const Text kAddressEnd("style=\"color");

// The pair of markers `text` lacks, as text_between (ASCII case folded) looks for them.
std::vector<PageMarker> missing_pair(const Text& text, PageMarker start, PageMarker end) {
  std::vector<PageMarker> missing;
  const position found = find_text(text, page_marker_text(start), 1, true);
  if (found == kNotFound) missing.push_back(start);
  const position after = found == kNotFound ? 1 : found + text_len(page_marker_text(start));
  if (find_text(text, page_marker_text(end), after, true) == kNotFound) missing.push_back(end);
  return missing;
}

}  // namespace

Text page_marker_text(PageMarker marker) {
  switch (marker) {
    case PageMarker::link_start:
      return kLinkStart;
    case PageMarker::link_end:
      return kLinkEnd;
    case PageMarker::address_start:
      return kAddressStart;
    case PageMarker::address_end:
      return kAddressEnd;
  }
  return Text();
}

std::vector<PageMarker> missing_detail_page_markers(const Text& detail_page) {
  return missing_pair(detail_page, PageMarker::link_start, PageMarker::link_end);
}

std::vector<PageMarker> missing_download_page_markers(const Text& download_page) {
  return missing_pair(download_page, PageMarker::address_start, PageMarker::address_end);
}

Text download_page_path(const Text& detail_page) {
  return text_between(detail_page, kLinkStart, kLinkEnd);
}

Text download_address(const Text& download_page) {
  const Text link = text_between(download_page, kAddressStart, kAddressEnd);
  return concat_text({"http://", text_before(link, "\"")});
}

bool has_control_byte(const Text& address) {
  const std::string_view bytes = address.view();
  return std::any_of(bytes.begin(), bytes.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
}

bool has_download_address(const Text& address) {
  return address.view() != "http://" && !has_control_byte(address);
}

}  // namespace tolvaren
