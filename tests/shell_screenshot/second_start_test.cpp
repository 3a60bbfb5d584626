// A second start of the editor, as a user starts it again, with two real processes on an X
// display: the second one ends with exit code 0 and the first one's window takes the focus.
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "support/editor_on_display.h"

namespace tressel::test {
namespace {

QString focusedWindow(const QProcessEnvironment& env) {
    return runOnDisplay("xdotool", {"getwindowfocus"}, env).trimmed();
}

// An X server of this test's own: the focus and the pointer it moves, and the window it raises,
// must not meet the windows other tests grab from the shared test display.
class PrivateDisplay {
public:
    PrivateDisplay() {
        _server.start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-screen", "0", "1920x1080x24", "-nolisten", "tcp"});
        if (!_server.waitForStarted(10000)) return;
        if (!QTest::qWaitFor([&] { return _server.canReadLine() || _server.state() != QProcess::Running; }, 20000))
            return;
        const QByteArray number = _server.readLine().trimmed();
        if (!number.isEmpty()) name = ":" + number;
    }
    ~PrivateDisplay() { stopProcess(_server); }

    QByteArray name; // empty when the server did not come up

private:
    QProcess _server;
};

TEST(SecondStart, BringsTheFirstWindowToTheFront) {
    PrivateDisplay display;
    ASSERT_FALSE(display.name.isEmpty()) << "Xvfb did not start";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EditorOnDisplay editors(dir.path(), display.name);
    const QProcessEnvironment& env = editors.environment();

    QProcess first;
    ASSERT_TRUE(editors.start(first));
    const QString window = visibleWindowOf(first, env);
    ASSERT_FALSE(window.isEmpty()) << "no window: " << first.readAll().toStdString();

    // The focus goes elsewhere, to the screen's root window. Without a window manager the X
    // server takes a focus request only with a time after the last focus change; the pointer
    // crossing the window gives the editor such a time, as a user's pointer would.
    const QString root =
        QRegularExpression("Window id: (0x[0-9a-f]+)").match(runOnDisplay("xwininfo", {"-root"}, env)).captured(1);
    ASSERT_FALSE(root.isEmpty());
    runOnDisplay("xdotool", {"windowfocus", root}, env);
    ASSERT_TRUE(QTest::qWaitFor([&] { return focusedWindow(env) != window; }, 10000));
    runOnDisplay("xdotool", {"mousemove", "--window", window, "200", "200"}, env);

    QProcess second;
    ASSERT_TRUE(editors.start(second));
    QString secondOutput;
    const QString secondEnd = waitForEnd(second, secondOutput);
    EXPECT_TRUE(secondEnd.isEmpty()) << "the second start: " << secondEnd.toStdString();

    EXPECT_TRUE(QTest::qWaitFor([&] { return focusedWindow(env) == window; }, 10000))
        << "the focus is on " << focusedWindow(env).toStdString() << ", not on the first window "
        << window.toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);
    QString firstOutput;
    const QString firstEnd = endEditor(first, firstOutput);
    EXPECT_TRUE(firstEnd.isEmpty()) << "the first editor: " << firstEnd.toStdString();
}

} // namespace
} // namespace tressel::test
