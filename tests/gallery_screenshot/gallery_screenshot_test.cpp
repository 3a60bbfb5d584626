// The gallery, run on a real X display, draws its controls, the open font list and a message
// dialog: the grabbed images are neither blank nor one flat colour, and the UI fonts draw
// Chinese.
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/program_run.h"

namespace {

struct Coverage {
    int colours = 0;
    double inked = 0;  // share of pixels that differ clearly from the most common colour
};

Coverage coverageOf(const QImage& image) {
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) ++counts[image.pixel(x, y) & 0xFFFFFF];
    QRgb ground = 0;
    int most = -1;
    for (auto it = counts.begin(); it != counts.end(); ++it)
        if (it.value() > most) {
            most = it.value();
            ground = it.key();
        }
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (std::abs(qGray(p) - qGray(ground)) > 40) ++inked;
        }
    return {int(counts.size()), double(inked) / (image.width() * image.height())};
}

TEST(GalleryScreenshot, ControlsAndDialogAreDrawnWithChineseText) {
    const QByteArray display = qgetenv("TRESSEL_TEST_DISPLAY");
    if (display.isEmpty()) GTEST_SKIP() << "TRESSEL_TEST_DISPLAY is not set";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString shot = dir.filePath("gallery.png");

    QProcess gallery;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DISPLAY", QString::fromLocal8Bit(display));
    env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    env.insert("XDG_DATA_HOME", dir.filePath("data"));
    // In the sanitizer build, leave the system libraries' own leaks out of the exit code.
    gallery.setProcessEnvironment(tressel::test::withSuiteSuppressions(env));
    gallery.setProcessChannelMode(QProcess::MergedChannels);
    gallery.start(QStringLiteral(TRESSEL_RUNTIME_DIR "/gallery"), {"--lang", "zh", "--screenshot", shot});
    ASSERT_TRUE(gallery.waitForStarted(10000)) << gallery.errorString().toStdString();
    QString output;
    const QString ended = tressel::test::waitForEnd(gallery, output);
    ASSERT_TRUE(ended.isEmpty()) << ended.toStdString();
    EXPECT_TRUE(output.contains("cjk-glyphs: yes")) << output.toStdString();

    const QImage window(shot);
    ASSERT_FALSE(window.isNull());
    EXPECT_GE(window.width(), 900);
    EXPECT_GE(window.height(), 700);
    const Coverage w = coverageOf(window);
    EXPECT_GT(w.colours, 100) << "anti-aliased text and icons give many colours";
    EXPECT_GT(w.inked, 0.01);
    EXPECT_LT(w.inked, 0.6);

    const QImage dialog(dir.filePath("gallery-dialog.png"));
    ASSERT_FALSE(dialog.isNull());
    EXPECT_EQ(dialog.size(), QSize(320, 140));
    const Coverage d = coverageOf(dialog);
    EXPECT_GT(d.colours, 20);
    EXPECT_GT(d.inked, 0.01);
    // The thin black frame.
    EXPECT_EQ(QColor(dialog.pixel(0, 70)), QColor(Qt::black));
    EXPECT_EQ(QColor(dialog.pixel(160, 139)), QColor(Qt::black));
}

} // namespace
