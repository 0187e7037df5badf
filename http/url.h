// URL decomposition for the request routine: the host to connect to, its port, and the object
// name (path and query) of the request line. Pure text work that validates nothing and never
// fails: any text, the empty one included, yields a host, a port and a path.
#pragma once

#include "text/text.h"

namespace tolvaren {

// The host of `url`, lower-cased. A URL without "http://" or "https://" at its start is read as
// an http URL, and an "http://" found further on starts the host. With reduce_to_domain the
// host is cut to its last two dot-separated labels (before the port is cut, so a port travels
// with the last label); with keep_port a ":port" stays. An empty URL gives the empty Text.
Text url_host(const Text& url, bool reduce_to_domain = false, bool keep_port = false);

// The explicit port after the host's last ":" as `to_integer` reads it (empty gives 0, no range
// check); without one 443 when the URL starts with "https" (any case), else 80.
int32_t url_port(const Text& url);

// Everything from the first "/" at or after the host (looked for after a leading scheme) to the
// end of the URL, case kept (path, query and fragment); "/" when there is none.
Text url_path(const Text& url);

}  // namespace tolvaren
