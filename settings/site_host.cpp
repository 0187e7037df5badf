// The site: CMake passes the built-in TOLVAREN_SITE_HOST to this library; the start-up code may
// replace it with the one chosen at run time.
#include "settings/site_host.h"

#include <mutex>

#ifndef TOLVAREN_SITE_HOST
#error "TOLVAREN_SITE_HOST must name the site's host (and port), e.g. example.org"
#endif

namespace tolvaren {

namespace {

std::mutex g_site_mutex;

std::string& chosen_site() {
  static std::string site = TOLVAREN_SITE_HOST;
  return site;
}

}  // namespace

std::string built_in_site_host() { return TOLVAREN_SITE_HOST; }

void set_site_host(std::string host) {
  std::lock_guard<std::mutex> guard(g_site_mutex);
  chosen_site() = std::move(host);
}

std::string current_site_host() {
  std::lock_guard<std::mutex> guard(g_site_mutex);
  return chosen_site();
}

}  // namespace tolvaren
