/*
 * Defines the shared lock, latest worker and selected link.
 */
#include "app/shared_state.h"

namespace tolvaren {

std::atomic<LockHandle> g_lock;
std::atomic<WorkerHandle> g_worker;
Text g_selected_link;

}  // namespace tolvaren
