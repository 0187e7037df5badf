// The window's process-wide state: the workers' lock, the latest worker and the link of the row
// double-clicked last, declared here. The lock and worker handles are atomic because the GUI
// thread replaces them while workers may read them.
//
// The rest of the process-wide state lives with the code that owns it:
// - the chosen site (settings/site_host.cpp), set once at start-up before any worker runs;
// - the site definition in force (app/program_definition.cpp), chosen at start-up and replaced
//   only by an update the user asks for;
// - each thread's running worker and stop flag (app/worker_thread.cpp, thread-local);
// - the allocation-failure guard of the text layer (text/text.cpp, thread-local);
// - the open download windows, closed with the main window (app/window/).
#pragma once

#include <atomic>

#include "app/worker_thread.h"
#include "text/text.h"

namespace tolvaren {

// Serialises the workers' network phase. Created when the window is created, deleted when it is
// destroyed; none before and a deleted lock after (the lock operations then do nothing).
extern std::atomic<LockHandle> g_lock;

// The most recently started worker; each start replaces it, none when a start failed.
extern std::atomic<WorkerHandle> g_worker;

// The column-1 text of the row double-clicked last. Written and read on the GUI thread only:
// each resolve_worker receives its own copy when it is started.
extern Text g_selected_link;

}  // namespace tolvaren
