#pragma once
// A run of this test program as a child of itself, for tests that kill a real process at a
// chosen moment: the child runs one test (picked by its gtest filter) with variables that tell
// it it is the child, and says how far it got in lines of "key value" (or a bare "key") on its
// standard output; the parent waits for the state it needs, then kills the child as a crash
// would. Header only.
#include <QByteArray>
#include <QCoreApplication>
#include <QHash>
#include <QProcess>
#include <QString>
#include <QTest>

#include <functional>
#include <initializer_list>
#include <utility>

namespace tressel::test {

class ChildRun {
public:
    // Starts this program with `--gtest_filter=<filter>` and `environment` added to its own.
    ChildRun(const QString& filter, std::initializer_list<std::pair<QString, QString>> environment) {
        QProcessEnvironment all = QProcessEnvironment::systemEnvironment();
        for (const auto& [name, value] : environment) all.insert(name, value);
        process_.setProcessEnvironment(all);
        process_.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + filter});
    }
    ~ChildRun() { kill(); }
    ChildRun(const ChildRun&) = delete;
    ChildRun& operator=(const ChildRun&) = delete;

    // Reads the child's lines until `reached` holds, the child has ended or `timeoutMs` passed;
    // true when `reached` held.
    bool waitUntil(const std::function<bool()>& reached, int timeoutMs) {
        bool held = false;
        const bool stopped = QTest::qWaitFor(
            [&] {
                readLines();
                held = reached();
                return held || process_.state() == QProcess::NotRunning;
            },
            timeoutMs);
        if (!held && stopped) {
            readLines();
            held = reached();
        }
        return held;
    }

    // Whether the child has said `key`, and the rest of the last line it began with `key`.
    bool seen(const QString& key) const { return said_.contains(key); }
    QString value(const QString& key) const { return said_.value(key); }

    // Kills the child (SIGKILL) and waits for it; nothing happens once it has ended.
    void kill() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.kill();
        process_.waitForFinished(30000);
    }

    // All the child wrote on both channels so far, for a failing test's message.
    std::string output() {
        readLines();
        errors_ += process_.readAllStandardError();
        return (lines_ + pending_ + "\n--- its errors:\n" + errors_).toStdString();
    }

    const QProcess& process() const { return process_; }

private:
    void readLines() {
        pending_ += process_.readAllStandardOutput();
        qsizetype end;
        while ((end = pending_.indexOf('\n')) >= 0) {
            const QByteArray line = pending_.left(end);
            lines_ += pending_.left(end + 1);
            pending_.remove(0, end + 1);
            const QString text = QString::fromUtf8(line);
            const qsizetype space = text.indexOf(' ');
            if (space < 0) said_.insert(text, QString());
            else said_.insert(text.left(space), text.mid(space + 1));
        }
    }

    QProcess process_;
    QByteArray pending_, lines_, errors_;
    QHash<QString, QString> said_;
};

} // namespace tressel::test
