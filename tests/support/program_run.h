#pragma once
// How a program that a test started ended, looked at as a user's machine would: it must end by
// itself with exit code 0, not by a signal, and its output must hold no sanitizer report (in
// the sanitizer build the leak check runs at its exit, with the suite's suppressions for the
// system libraries). Every test that starts the editor ends it and checks it through here.
// Header only: it uses the including test program's TRESSEL_SOURCE_DIR.
#include <QProcess>
#include <QString>
#include <QStringList>

namespace tressel::test {

// `env` with the suite's leak suppressions added to what LSAN_OPTIONS already says.
inline QProcessEnvironment withSuiteSuppressions(QProcessEnvironment env) {
    QString lsan = env.value("LSAN_OPTIONS");
    if (!lsan.isEmpty()) lsan += ':';
    env.insert("LSAN_OPTIONS", lsan + "suppressions=" TRESSEL_SOURCE_DIR "/tests/gallery_screenshot/lsan.supp");
    return env;
}

// The first line of a sanitizer's report in `output`, empty when there is none.
inline QString sanitizerReport(const QString& output) {
    static const char* const kMarks[] = {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", ": runtime error: ",
                                         "SUMMARY: UndefinedBehaviorSanitizer", "SUMMARY: AddressSanitizer"};
    for (const QString& line : output.split('\n'))
        for (const char* mark : kMarks)
            if (line.contains(QLatin1String(mark))) return line.trimmed();
    return {};
}

// What was wrong with how a finished program ended; empty when it exited by itself with code 0
// and `output` (all it wrote) holds no sanitizer report.
inline QString endFault(const QProcess& program, const QString& output) {
    QString fault;
    if (program.state() != QProcess::NotRunning) fault = QStringLiteral("it did not end");
    else if (program.exitStatus() == QProcess::CrashExit) fault = QStringLiteral("it ended by a signal");
    else if (program.exitCode() != 0) fault = QStringLiteral("it ended with exit code %1").arg(program.exitCode());
    else if (const QString report = sanitizerReport(output); !report.isEmpty())
        fault = QStringLiteral("a sanitizer reported: ") + report;
    return fault.isEmpty() ? fault : fault + QStringLiteral("\n--- its output:\n") + output;
}

// Waits for a program to end by itself (killing it after `timeoutMs`), adds the rest of its
// output to `output`, and gives endFault.
inline QString waitForEnd(QProcess& program, QString& output, int timeoutMs = 120000) {
    if (!program.waitForFinished(timeoutMs) && program.state() != QProcess::NotRunning) {
        output += QString::fromLocal8Bit(program.readAll());
        program.kill();
        program.waitForFinished(10000);
        return QStringLiteral("it did not end in time\n--- its output:\n") + output;
    }
    output += QString::fromLocal8Bit(program.readAll());
    return endFault(program, output);
}

// Asks a running editor to end as the system asks at a logout (SIGTERM, which the editor takes as
// its close box), then as waitForEnd. The time allows for the sanitizer's leak check.
inline QString endEditor(QProcess& editor, QString& output, int timeoutMs = 120000) {
    if (editor.state() != QProcess::NotRunning) editor.terminate();
    return waitForEnd(editor, output, timeoutMs);
}

} // namespace tressel::test
