#include "tressel/ui/app/export_state.h"

namespace tressel {

// This build has no export thread yet, so nothing can be running.
bool exportRunning() { return false; }

QCoro::Task<> cancelRunningExport() { co_return; }

} // namespace tressel
