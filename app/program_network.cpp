/*
 * Holds the process's proxy and request pacer in file-local globals that start-up sets and every
 * page fetch and download reads.
 */
#include "app/program_network.h"

#include <memory>
#include <utility>

namespace tolvaren {

namespace {
ProxyChoice g_proxy = ProxyChoice::direct();
std::unique_ptr<RequestPacer> g_pacer;
}  // namespace

void set_program_delay(std::chrono::milliseconds gap) {
  g_pacer = std::make_unique<RequestPacer>(gap);
}

RequestPacer& program_pacer() {
  // The pacer is made on first use: without set_program_delay, the first caller gets one with no
  // gap.
  if (!g_pacer) set_program_delay(std::chrono::milliseconds(0));
  return *g_pacer;
}

ProxyChoice window_proxy(const std::optional<std::string>& setting) {
  if (!setting || setting->empty()) return ProxyChoice::direct();
  return ProxyChoice::through(*setting);
}

void set_program_proxy(ProxyChoice proxy) { g_proxy = std::move(proxy); }

const ProxyChoice& program_proxy() { return g_proxy; }

}  // namespace tolvaren
