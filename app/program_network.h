// The window's proxy and request pacer, chosen once at start-up (settings/network_option.h) before any worker
// runs, and read by every page fetch and download of the process.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "http/proxy_choice.h"
#include "http/request_pacer.h"

namespace tolvaren {

// The window's proxy for the settings file's proxy= value (ProgramNetwork::proxy): the one it
// names, else none. The window and its workers never take the environment's proxy variables:
// without a proxy= line every request goes straight to the site.
ProxyChoice window_proxy(const std::optional<std::string>& setting);

// Sets the proxy; call before the first request.
void set_program_proxy(ProxyChoice proxy);
// The proxy chosen at start-up; none until one is set.
const ProxyChoice& program_proxy();

// Sets the least time between the starts of two requests to the site; call before the first.
void set_program_delay(std::chrono::milliseconds gap);
// The process's one pacer of requests to the site (no gap until one is set).
RequestPacer& program_pacer();

}  // namespace tolvaren
