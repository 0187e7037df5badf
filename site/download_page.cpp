#include "site/download_page.h"

#include <algorithm>
#include <string_view>

#include "text/extract.h"

namespace tolvaren {

Text download_page_path(const Text& detail_page) {
  return text_between(detail_page, "open('", "')");
}

Text download_address(const Text& download_page) {
  const Text link = text_between(download_page, "href=\"http://", "style=\"color");
  const Text quoted = text_before(link, "\"");
  // Control bytes are ASCII and never a GBK trail byte, so cutting at the first one never
  // splits a character.
  std::string_view address = quoted.view();
  const auto control = std::find_if(address.begin(), address.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
  address = address.substr(0, static_cast<size_t>(control - address.begin()));
  return concat_text({"http://", address});
}

bool has_download_address(const Text& address) { return address.view() != "http://"; }

}  // namespace tolvaren
