#pragma once
// The shell's view of the export: whether one runs, and cancelling it. The close request and
// the service's stop code ask here, so they follow the export controller's own guard.
#include <QCoro/QCoroTask>

namespace tressel {

bool exportRunning();
// Cancels a running export and completes when it has ended; at once when none runs.
QCoro::Task<> cancelRunningExport();

} // namespace tressel
