// The editor started as the README's run command starts it, on a real X display: its window
// is titled "Dorvane" and is 1280 x 760, and a grab of it shows the main window, in Chinese by
// default and in English once the language is switched and the editor started again.
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

namespace {

struct Shot {
    QImage image;
    QSize size;
    QString title;
};

QString run(const QString& program, const QStringList& args, const QProcessEnvironment& env, int timeoutMs = 20000) {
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
        QString lsan = _env.value("LSAN_OPTIONS");
        if (!lsan.isEmpty()) lsan += ':';
        _env.insert("LSAN_OPTIONS", lsan + "suppressions=" TRESSEL_SOURCE_DIR "/tests/gallery_screenshot/lsan.supp");
        for (const char* sub : {"home", "tmp", "config", "data", "cache", "run"}) QDir().mkpath(root + "/" + sub);
        QFile::setPermissions(root + "/run", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    void setLanguage(const QString& code) {
        // The settings store of the editor in this home, as the settings dialog writes it.
        QSettings store(_root + "/config/Tressel/Tressel.conf", QSettings::IniFormat);
        store.setValue("languageCode", code);
        store.sync();
    }

    // Starts the editor, waits for its window and grabs it once the views have settled.
    std::optional<Shot> startAndGrab(QString& failure) {
        QProcess editor;
        editor.setProcessEnvironment(_env);
        editor.setProcessChannelMode(QProcess::MergedChannels);
        editor.start(QStringLiteral(TRESSEL_RUNTIME_DIR "/tressel"), {});
        if (!editor.waitForStarted(10000)) {
            failure = "the editor did not start";
            return std::nullopt;
        }
        QString id;
        QElapsedTimer clock;
        clock.start();
        while (id.isEmpty() && clock.elapsed() < 30000 && editor.state() == QProcess::Running) {
            id = run("xdotool", {"search", "--onlyvisible", "--pid", QString::number(editor.processId())}, _env, 5000)
                     .split('\n', Qt::SkipEmptyParts)
                     .value(0)
                     .trimmed();
            if (id.isEmpty()) QTest::qWait(200);
        }
        std::optional<Shot> shot;
        if (id.isEmpty()) {
            failure = "no window: " + QString::fromLocal8Bit(editor.readAll());
        } else {
            QTest::qWait(2500); // the first passes of the preview and the layout
            Shot s;
            s.title = run("xdotool", {"getwindowname", id}, _env).trimmed();
            const QString info = run("xwininfo", {"-id", id}, _env);
            const auto width = QRegularExpression("Width: (\\d+)").match(info);
            const auto height = QRegularExpression("Height: (\\d+)").match(info);
            s.size = QSize(width.captured(1).toInt(), height.captured(1).toInt());
            const QString file = _root + "/shot.png";
            QFile::remove(file);
            run("import", {"-window", id, file}, _env);
            s.image = QImage(file);
            if (s.image.isNull()) failure = "no screenshot";
            else shot = s;
        }
        editor.terminate();
        if (!editor.waitForFinished(10000)) {
            editor.kill();
            editor.waitForFinished(5000);
        }
        return shot;
    }

private:
    QString _root;
    QProcessEnvironment _env;
};

// Share of the pixels of `area` that differ clearly from its most common colour.
double inkOf(const QImage& image, const QRect& area) {
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) ++counts[image.pixel(x, y) & 0xFFFFFF];
    QRgb ground = 0;
    int most = -1;
    for (auto it = counts.begin(); it != counts.end(); ++it)
        if (it.value() > most) {
            most = it.value();
            ground = it.key();
        }
    int inked = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (std::abs(qGray(image.pixel(x, y)) - qGray(ground)) > 40) ++inked;
    return double(inked) / (area.width() * area.height());
}

double meanGray(const QImage& image, const QRect& area) {
    double sum = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) sum += qGray(image.pixel(x, y));
    return sum / (area.width() * area.height());
}

// Share of the pixels of `area` that differ clearly between the two images.
double differenceOf(const QImage& a, const QImage& b, const QRect& area) {
    int differing = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > 40) ++differing;
    return double(differing) / (area.width() * area.height());
}

TEST(EditorScreenshot, TheWindowIsTitledAndSizedAndFollowsTheLanguageAfterARestart) {
    const QByteArray display = qgetenv("TRESSEL_TEST_DISPLAY");
    if (display.isEmpty()) GTEST_SKIP() << "TRESSEL_TEST_DISPLAY is not set";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EditorOnDisplay editor(dir.path(), display);

    QString failure;
    const std::optional<Shot> chinese = editor.startAndGrab(failure);
    ASSERT_TRUE(chinese.has_value()) << failure.toStdString();
    EXPECT_EQ(chinese->title, "Dorvane");
    EXPECT_EQ(chinese->size, QSize(1280, 760));
    ASSERT_EQ(chinese->image.size(), QSize(1280, 760));

    editor.setLanguage("en");
    const std::optional<Shot> english = editor.startAndGrab(failure);
    ASSERT_TRUE(english.has_value()) << failure.toStdString();
    EXPECT_EQ(english->title, "Dorvane");
    EXPECT_EQ(english->size, QSize(1280, 760));
    ASSERT_EQ(english->image.size(), QSize(1280, 760));

    // The main window: menu entries in the strip at the top, an empty pane at the top left, the
    // preview's dark canvas at the top right, the edit toolbar along the middle.
    for (const Shot* shot : {&*chinese, &*english}) {
        SCOPED_TRACE(shot == &*chinese ? "Chinese" : "English");
        const QImage& image = shot->image;
        EXPECT_GT(inkOf(image, QRect(0, 4, 340, 30)), 0.02) << "the menu entries";
        EXPECT_LT(meanGray(image, QRect(760, 100, 480, 280)), 60) << "the preview canvas";
        EXPECT_GT(meanGray(image, QRect(20, 60, 600, 380)), 230) << "the empty resource pane";
        EXPECT_GT(inkOf(image, QRect(0, 484, 700, 48)), 0.02) << "the edit toolbar";
    }
    // The same window in the other language: the menu entries read differently.
    EXPECT_GT(differenceOf(chinese->image, english->image, QRect(0, 4, 340, 30)), 0.02);
    EXPECT_LT(differenceOf(chinese->image, english->image, QRect(760, 100, 480, 280)), 0.01);
}

} // namespace
