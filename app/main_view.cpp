// MainView's defaults: the chosen site, real detached worker threads and the workers' lock.
#include "app/main_view.h"

#include <utility>

#include "app/program_definition.h"
#include "app/program_network.h"
#include "app/shared_state.h"
#include "app/workers.h"
#include "settings/site_host.h"

namespace tolvaren {

Text MainView::site_host() const { return Text(current_site_host()); }

std::shared_ptr<const SiteDefinition> MainView::site_definition() const { return program_definition(); }

// Only the proxy and the pacer come from program-wide settings; every other limit keeps its
// default.
PageFetchLimits MainView::page_fetch_limits() const {
  PageFetchLimits limits;
  limits.proxy = program_proxy();
  limits.pacer = &program_pacer();
  return limits;
}

PageFetchLimits worker_fetch_limits(const MainView& view) {
  PageFetchLimits limits = view.page_fetch_limits();
  // Worker fetches use the view's limits, with site_wait_retries forced to 0.
  limits.site_wait_retries = 0;
  return limits;
}

bool MainView::start_worker(std::function<void()> routine) {
  auto worker = std::make_shared<Worker>();
  if (!launch_worker_thread(worker, std::move(routine))) {
    // A failed launch clears g_worker, so no handle is left pointing at an earlier worker.
    g_worker.store(nullptr);
    return false;
  }
  g_worker.store(std::move(worker));
  return true;
}

void MainView::end_worker(const WorkerHandle& worker) {
  // Only raises the stopped flag; the thread is not joined, and it notices the flag itself.
  if (worker) worker->stopped.store(true);
}

LockHandle MainView::create_lock() { return std::make_shared<WorkerLock>(); }

void MainView::enter_lock(const LockHandle& lock) {
  if (lock) lock->enter();
}

void MainView::leave_lock(const LockHandle& lock) {
  if (lock) lock->leave();
}

void MainView::delete_lock(const LockHandle& lock) {
  if (lock) lock->destroy();
}

}  // namespace tolvaren
