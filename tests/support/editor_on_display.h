#pragma once
// EditorOnDisplay: the editor started as the README's run command starts it, on an X display
// (the screenshot tests' own, as a rule), in a home of its own, and looked at from outside (xdotool,
// xwininfo, ImageMagick's import). Header only: it uses the including test program's
// TRESSEL_SOURCE_DIR and TRESSEL_RUNTIME_DIR.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>
#include <functional>
#include <optional>

#include "support/program_run.h"

namespace tressel::test {

struct EditorShot {
    QImage image;
    QSize size;
    QString title;
};

// The standard output of a program run to its end, empty when it did not end in time.
inline QString runOnDisplay(const QString& program, const QStringList& args, const QProcessEnvironment& env,
                            int timeoutMs = 20000) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(2000);
        return {};
    }
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

// The id of the first visible window of `editor` once it has one (30 s at most); empty when none
// came or the editor ended.
inline QString visibleWindowOf(const QProcess& editor, const QProcessEnvironment& env) {
    QString id;
    QElapsedTimer clock;
    clock.start();
    while (id.isEmpty() && clock.elapsed() < 60000 && editor.state() == QProcess::Running) {
        id = runOnDisplay("xdotool", {"search", "--onlyvisible", "--pid", QString::number(editor.processId())}, env,
                          5000)
                 .split('\n', Qt::SkipEmptyParts)
                 .value(0)
                 .trimmed();
        if (id.isEmpty()) QTest::qWait(200);
    }
    return id;
}

// Ends a helper process (a display server), killing it when it does not end in time. Editors
// end through endEditor (program_run.h), which also checks how they ended.
inline void stopProcess(QProcess& process) {
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

class EditorOnDisplay {
public:
    EditorOnDisplay(const QString& root, const QByteArray& display) : _root(root) {
        _env = QProcessEnvironment::systemEnvironment();
        _env.insert("QT_QPA_PLATFORM", "xcb");
        _env.insert("DISPLAY", QString::fromLocal8Bit(display));
        _env.insert("HOME", root + "/home");
        _env.insert("TMPDIR", root + "/tmp");
        _env.insert("XDG_CONFIG_HOME", root + "/config");
        _env.insert("XDG_DATA_HOME", root + "/data");
        _env.insert("XDG_CACHE_HOME", root + "/cache");
        _env.insert("XDG_RUNTIME_DIR", root + "/run");
        _env = withSuiteSuppressions(_env);
        for (const char* sub : {"home", "tmp", "config", "data", "cache", "run"}) QDir().mkpath(root + "/" + sub);
        QFile::setPermissions(root + "/run", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    const QProcessEnvironment& environment() const { return _env; }

    // Starts an editor in this home with `args`; true once it runs.
    bool start(QProcess& editor, const QStringList& args = {}) const {
        editor.setProcessEnvironment(_env);
        editor.setProcessChannelMode(QProcess::MergedChannels);
        editor.start(QStringLiteral(TRESSEL_RUNTIME_DIR "/tressel"), args);
        return editor.waitForStarted(10000);
    }

    void setLanguage(const QString& code) {
        // The settings store of the editor in this home, as the settings dialog writes it.
        QSettings store(_root + "/config/Tressel/Tressel.conf", QSettings::IniFormat);
        store.setValue("languageCode", code);
        store.sync();
    }

    // Starts the editor with `args`, waits for its window and grabs it `settleMs` later, once
    // the views have settled. With `ready`, grabs again every half second until a grab
    // satisfies it (at most 60 s), so a slow start under load is waited for, not guessed.
    // The display is shared by the tests running at the same time and on a loaded machine
    // refuses a connection now and then, which is no fault of the editor: such a start is
    // tried again.
    std::optional<EditorShot> startAndGrab(QString& failure, const QStringList& args = {}, int settleMs = 2500,
                                           const std::function<bool(const QImage&)>& ready = {}) {
        for (int attempt = 1;; ++attempt) {
            std::optional<EditorShot> shot = _startAndGrabOnce(failure, args, settleMs, ready);
            if (shot || attempt == 3 || !failure.contains("could not connect to display")) return shot;
        }
    }

private:
    std::optional<EditorShot> _startAndGrabOnce(QString& failure, const QStringList& args, int settleMs,
                                                const std::function<bool(const QImage&)>& ready) {
        QProcess editor;
        if (!start(editor, args)) {
            failure = "the editor did not start";
            return std::nullopt;
        }
        const QString id = visibleWindowOf(editor, _env);
        std::optional<EditorShot> shot;
        QString output;
        if (id.isEmpty()) {
            output = QString::fromLocal8Bit(editor.readAll());
            failure = "no window: " + output;
        } else {
            QTest::qWait(settleMs);
            QElapsedTimer clock;
            clock.start();
            for (;;) {
                shot = _grab(id, failure);
                if (!shot || !ready || ready(shot->image) || clock.elapsed() > 60000) break;
                QTest::qWait(500);
            }
        }
        const QString fault = endEditor(editor, output);
        if (!fault.isEmpty()) {
            failure = shot ? "the editor did not end well: " + fault : failure + "\n" + fault;
            return std::nullopt;
        }
        return shot;
    }

    std::optional<EditorShot> _grab(const QString& id, QString& failure) {
        EditorShot s;
        s.title = runOnDisplay("xdotool", {"getwindowname", id}, _env).trimmed();
        const QString info = runOnDisplay("xwininfo", {"-id", id}, _env);
        const auto width = QRegularExpression("Width: (\\d+)").match(info);
        const auto height = QRegularExpression("Height: (\\d+)").match(info);
        s.size = QSize(width.captured(1).toInt(), height.captured(1).toInt());
        const QString file = _root + "/shot.png";
        QFile::remove(file);
        runOnDisplay("import", {"-window", id, file}, _env);
        s.image = QImage(file);
        if (s.image.isNull()) {
            failure = "no screenshot";
            return std::nullopt;
        }
        return s;
    }

    QString _root;
    QProcessEnvironment _env;
};

} // namespace tressel::test
