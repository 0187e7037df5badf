// The address a hit's detail page is requested from. A row's column 1 is the site host followed
// by the link the site wrote, and that link is hostile input: appended to the host it can name
// another port (":81/x"), another host ("@other/x", ".other/x") or put an "http://" further on,
// which the URL decomposition then takes for the host. The request is therefore built from the
// configured site host and the path alone, never from the text as a whole.
#pragma once

#include "text/text.h"

namespace tolvaren {

// "http://" + site_host + path, when `link_cell` is `site_host` or "http://" + `site_host`
// (letters in any case) followed by a path, that is a text starting with "/". Empty, to be
// treated as a detail page that did not come, for any other text: a link that is not a path,
// an address of another host or port, another scheme, an empty site host.
Text detail_page_url(const Text& link_cell, const Text& site_host);

}  // namespace tolvaren
