/*
 * Runs the ffmpeg program for fixtures, turning a bad run into a failure of the current test, and
 * remembers the temporary folder the process began with.
 */
#include "support/ffmpeg_run.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace tressel::test {

namespace {
// Filled during static initialisation, before main and so before any test changes TMPDIR.
const QString kStartTemp = qEnvironmentVariable("TMPDIR", QStringLiteral("/tmp"));
}

bool runFfmpeg(const QStringList& args) {
    QProcess process;
    process.start(QStringLiteral("ffmpeg"), QStringList{"-v", "error", "-y"} + args);
    // Also false when ffmpeg could not be started.
    if (!process.waitForFinished(120000)) {
        ADD_FAILURE() << "ffmpeg " << args.join(' ').toStdString() << ": did not finish";
        return false;
    }
    if (process.exitCode() != 0) {
        ADD_FAILURE() << "ffmpeg " << args.join(' ').toStdString() << ": "
                      << process.readAllStandardError().toStdString();
        return false;
    }
    return true;
}

QString startTempFolder() { return kStartTemp; }

} // namespace tressel::test
