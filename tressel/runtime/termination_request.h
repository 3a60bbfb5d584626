#pragma once
// The system's request that the program end (SIGTERM: a session logging out, a service manager,
// a test ending the program it started), turned into a call on the user-interface thread, so the
// program can end as through its close box instead of dying where it stands with its settings
// unwritten. Unix only; elsewhere nothing is installed.
#include <functional>

namespace tressel {

// Installs the handler once; `onRequest` runs on the thread that called this (which must run an
// event loop) for every request that arrives.
void onTerminationRequest(std::function<void()> onRequest);

} // namespace tressel
