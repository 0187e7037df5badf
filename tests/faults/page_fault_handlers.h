// The misbehaviours of a site's page that both the workers' and tolvaren-cli's fault cases put
// on the hostile site, and where a case sends its request: a Fault turns the page the site
// would give into a handler that answers it badly.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "tests/faults/hostile_site.h"

namespace tolvaren::testing {

using Fault = std::function<Handler(const std::string& page)>;

// Where a case's page is asked for.
enum class Endpoint {
  site,         // the hostile site, with the case's handler
  refusing,     // a port that refuses the connection
  unreachable,  // a port whose connections never complete
};

inline Handler never_answers(const std::string&) {
  return [](Connection& c) { c.hold(); };
}

inline Handler headers_then_stalls(const std::string& page) {
  return [page](Connection& c) {
    c.send(http_reply("200 OK", "", {}, static_cast<int64_t>(page.size())));
    c.hold();
  };
}

inline Handler drips_the_body(const std::string& page) {
  return [page](Connection& c) {
    c.send(http_reply("200 OK", "", {}, static_cast<int64_t>(page.size())));
    c.drip(page, std::chrono::seconds(1));
  };
}

// Sends the reply head and the first `kept` bytes of `page`, then resets the connection.
inline Handler resets_after(const std::string& page, size_t kept) {
  return [page, kept](Connection& c) {
    c.send(http_reply("200 OK", page.substr(0, kept), {}, static_cast<int64_t>(page.size())));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the client has the bytes
    c.reset();
  };
}

// Cut off before any marker of the three pages: what arrived holds nothing to read.
inline Handler resets_early_in_the_body(const std::string& page) { return resets_after(page, 16); }

inline Handler redirect_loop(const std::string&) {
  return [](Connection& c) {
    c.send(http_reply("302 Found", "", "Location: " + c.target() + "\r\n"));
  };
}

inline Handler announces_100_mib(const std::string&) {
  return [](Connection& c) {
    if (c.send(http_reply("200 OK", "", {}, int64_t{100} << 20))) c.stream(int64_t{100} << 20);
  };
}

}  // namespace tolvaren::testing
