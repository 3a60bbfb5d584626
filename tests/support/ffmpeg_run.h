#pragma once
// Fixture helpers for tests that make media with the ffmpeg program.
#include <QString>
#include <QStringList>

namespace tressel::test {

// Runs "ffmpeg -v error -y <args>" and waits up to two minutes; a failure fails the calling test
// with ffmpeg's message and gives false.
bool runFfmpeg(const QStringList& args);

// The temporary folder of the process as it started, before any test moved TMPDIR into its
// own temporary home (whose end would take fixtures kept for the whole run with it).
QString startTempFolder();

} // namespace tressel::test
