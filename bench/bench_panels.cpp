// Property-panel benchmark: a keystroke in the text panel's content field, for a text of 500
// characters, against the least such a keystroke must do: measuring the text once and drawing
// its image once. Both sides alternate within each run; each run times a batch of keystrokes
// and a batch of measure-and-draw pairs and prints the median per unit, with processor time.
// Never fails.
#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <QCoro/QCoroTask>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench_figures.h"

#include "quelm/gs_device.h"
#include "quelm/media_core.h"
#include "tressel/generated/app_locale.h"
#include "tressel/generated/localization_scope.h"
#include "tressel/render/render_manager.h"
#include "tressel/ui/view_model/app_model.h"
#include "tressel/ui/view_model/edit_text_slice.h"
#include "tressel/ui/view_model/track_viewport_model.h"
#include "tressel/ui/widget/edit/subtitle_edit_widget.h"
#include "tressel/undo/change_stack.h"
#include "tressel/undo/structure_changes.h"

using namespace tressel;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRuns = 5;
constexpr int kBatch = 40; // units per side and run
constexpr double kTarget = 1.5;

double processMs() { return bench::processCpuMs(); }

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

QString fiveHundredCharacters() {
    const QString words = QStringLiteral("the quick brown fox jumps over the lazy dog while subtitles roll by ");
    QString text;
    while (text.size() < 500) text += words;
    return text.left(500);
}

struct Times {
    double wallMs = 0;
    double cpuMs = 0;
};

template <typename F>
Times timeBatch(F&& unit) {
    const double cpu = processMs();
    const auto start = Clock::now();
    for (int i = 0; i < kBatch; ++i) unit(i);
    return {std::chrono::duration<double, std::milli>(Clock::now() - start).count() / kBatch,
            (processMs() - cpu) / kBatch};
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString bin = QCoreApplication::applicationDirPath();
    quelm::MediaCore::ensureInitialized((bin + QStringLiteral("/libquelm_export.so")).toStdString(),
                                        (bin + QStringLiteral("/libquelm_plugin.so")).toStdString());
    if (!quelm::GsDevice::createGsDevice()) {
        std::printf("no engine device\n");
        std::printf("target: keystroke/(measure+draw) <= %.1fx: not measured: not met\n", kTarget);
        return 0;
    }
    LocalizationScope::install(AppLocale(QStringLiteral("en")));
    RenderManager::instance().isUiThread = true;

    auto project = EditProject::create();
    project->resetScene(1280, 720); // text wraps at the canvas width, as in the program
    const QString family = QStringLiteral("DejaVu Sans");
    EditTextSliceOptions options;
    options.contextText = fiveHundredCharacters();
    auto slice = EditTextSlice::create(5000, Qt::white, family, QStringLiteral("Subtitle-1"), 0, 20, false, false,
                                       false, false, options);
    ChangeStack::instance().add(std::make_shared<AddSliceChange>(project, project->textTracks.front(), slice));
    ChangeStack::instance().clearHistory();
    TrackViewportModel viewport;
    viewport.setEditingSlice(slice);
    AppModel appModel(QList<FontData>{{family, kAnsiCharSet}});

    QWidget window;
    window.resize(702, 560);
    auto* panel = new SubtitleEditWidget(project, &viewport, appModel, &window);
    panel->setGeometry(window.rect());
    window.show();
    (void)QTest::qWaitForWindowExposed(&window);
    QPlainTextEdit* field = panel->contentField();
    field->setFocus();
    field->moveCursor(QTextCursor::End);

    // A keystroke: a letter typed, then taken back, so the text stays at 500 characters.
    auto keystroke = [&](int i) { QTest::keyClick(field, i % 2 ? Qt::Key_Backspace : Qt::Key_A); };
    // The least a keystroke has to do.
    auto measureAndDraw = [&](int) {
        const QSizeF size = EditTextSlice::measureSize(slice->contextText, slice->fontFamily, slice->italic,
                                                       slice->fontSize * EditTextSlice::density);
        if (size.isEmpty()) std::printf("nothing measured\n");
        QCoro::waitFor(slice->updateImage());
    };
    keystroke(0);
    keystroke(1);
    measureAndDraw(0);

    std::vector<double> keyWall, keyCpu, refWall, refCpu, ratios;
    for (int run = 0; run < kRuns; ++run) {
        // Alternate which side goes first, so a drift in the machine's load hits both alike.
        Times key, ref;
        if (run % 2 == 0) {
            key = timeBatch(keystroke);
            ref = timeBatch(measureAndDraw);
        } else {
            ref = timeBatch(measureAndDraw);
            key = timeBatch(keystroke);
        }
        keyWall.push_back(key.wallMs);
        keyCpu.push_back(key.cpuMs);
        refWall.push_back(ref.wallMs);
        refCpu.push_back(ref.cpuMs);
        ratios.push_back(key.wallMs / ref.wallMs);
        std::printf("run %d: keystroke %.3f ms, measure+draw %.3f ms, ratio %.2f\n", run + 1, key.wallMs, ref.wallMs,
                    ratios.back());
    }
    if (slice->contextText.size() != 500) std::printf("the text drifted to %lld characters\n", (long long)slice->contextText.size());

    std::printf("machine: load %s, %ld cores\n", bench::loadText().c_str(), bench::coreCount());
    std::printf("text: %lld characters, %s 20 pt, wrapped at 1280 pixels\n", (long long)slice->contextText.size(),
                qPrintable(family));
    std::printf("keystroke: median %.3f ms wall, %.3f ms processor\n", median(keyWall), median(keyCpu));
    std::printf("measure+draw: median %.3f ms wall, %.3f ms processor\n", median(refWall), median(refCpu));
    const double ratio = median(ratios);
    const double worst = *std::max_element(ratios.begin(), ratios.end());
    std::printf("ratio: median %.2f, worst run %.2f\n", ratio, worst);
    // Met only when every run meets it, not a lucky one.
    std::printf("target: keystroke/(measure+draw) = %.2fx <= %.1fx in every run: %s\n", ratio, kTarget,
                bench::verdict(worst <= kTarget));
    ChangeStack::instance().clearHistory();
    return 0;
}
