/*
 * Builds slices on a project through its undo stack and checks what a user action does to that
 * stack. The builders add each slice as a change and then clear the history, so a test starts at
 * an undo count of 0 and has to build before it records. step() takes snapshots around an action
 * and compares them again after undo and redo, while noStep() looks at the counts alone.
 */
#include "panel_support.h"

#include <QSettings>
#include <algorithm>

#include "tressel/generated/app_locale.h"
#include "tressel/generated/localization_scope.h"
#include "tressel/render/render_manager.h"
#include "tressel/ui/view_model/language_provider.h"
#include "tressel/undo/structure_changes.h"

namespace tressel::test {

// The values fill TextFields by position, so their order must follow the struct's members. A
// member appended there but not here keeps its default, and step() would miss changes to it.
TextFields textFields(const EditTextSlice& s) {
    return {s.contextText, s.fontFamily, s.fontSize, s.color, s.defaultBackgroundColor, s.textAlpha,
            s.defaultBackgroundAlpha, s.bold, s.italic, s.underline, s.strikeout, s.enableBorder, s.borderWidth,
            s.borderColor, s.enableOutline, s.outlineWidth, s.outlineAlpha, s.outlineColor};
}

void PanelTest::SetUp() {
    ModelTest::SetUp();
    RenderManager::instance().isUiThread = true;
    setLanguage(QStringLiteral("zh"));
    viewport = std::make_unique<TrackViewportModel>();
}

void PanelTest::TearDown() {
    // Panels are given this pointer raw, so a derived fixture destroys its window before calling
    // this.
    viewport.reset();
    RenderManager::instance().isUiThread = false;
    ModelTest::TearDown();
}

void PanelTest::setLanguage(const QString& code) {
    // loadLocale() takes no argument, so the code has to be in the settings before it runs.
    QSettings().setValue(LanguageProvider::settingsKey(), code);
    LanguageProvider().loadLocale();
    ASSERT_TRUE(LocalizationScope::install(AppLocale(code)));
}

EditSlicePtr PanelTest::image(std::int64_t start, std::int64_t duration) {
    auto slice = imageSlice(start, duration);
    stack.add(std::make_shared<AddSliceChange>(project, track(EditTrackType::image), slice));
    stack.clearHistory();
    return slice;
}

EditTransitionSlicePtr PanelTest::transition(std::int64_t start, std::int64_t duration, const EditSlicePtr& left,
                                             const EditSlicePtr& right, const QString& shader) {
    // create() takes the duration before the start. With a cut at 1000, transition(750, 500, ...)
    // covers 750 to 1250, centred on it.
    auto t = EditTransitionSlice::create(duration, start, shader, QSizeF(1280, 720), left, right);
    stack.add(std::make_shared<AddTransitionChange>(project, t));
    stack.clearHistory();
    return t;
}

EditTextSlicePtr PanelTest::text(const QString& content, std::int64_t start) {
    EditTextSliceOptions options;
    options.contextText = content;
    auto slice = EditTextSlice::create(5000, Qt::white, kFamily, QStringLiteral("Subtitle-1"), start, 20, false, false,
                                       false, false, options);
    stack.add(std::make_shared<AddSliceChange>(project, track(EditTrackType::text), slice));
    stack.clearHistory();
    return slice;
}

PanelTest::Snapshot PanelTest::snapshot() const {
    Snapshot s{capture(*project), {}};
    // A transition put back goes to the end of the project's list: the order carries no meaning.
    std::sort(s.model.transitions.begin(), s.model.transitions.end(), [](const SliceState& a, const SliceState& b) {
        // std::less gives a total order even for pointers to unrelated objects, which plain < does
        // not promise.
        return std::less<const EditSlice*>()(a.slice, b.slice);
    });
    for (const auto& t : project->textTracks) {
        for (const auto& slice : t->slices) {
            if (auto* text = dynamic_cast<const EditTextSlice*>(slice.get())) s.texts.push_back(textFields(*text));
        }
    }
    return s;
}

ChangeList PanelTest::step(const std::function<void()>& action) {
    const Snapshot before = snapshot();
    const std::size_t undo = stack.undoCount();
    action();
    EXPECT_EQ(stack.undoCount(), undo + 1) << "the action is one undo step";
    auto group = stack.newestGroup();
    // Without exactly one new step, the undo below would take back something other than this
    // action.
    if (stack.undoCount() != undo + 1 || !group) return {};
    const Snapshot after = snapshot();
    EXPECT_CONSISTENT(project);
    stack.undo();
    EXPECT_TRUE(snapshot() == before) << "undo did not restore the state before the step";
    // If this passes where the line above fails, the difference is in the text fields.
    EXPECT_EQ(snapshot().model, before.model);
    EXPECT_CONSISTENT(project);
    // The action ends up applied again, so callers can check its result.
    stack.redo();
    EXPECT_TRUE(snapshot() == after) << "redo did not restore the step";
    EXPECT_EQ(snapshot().model, after.model);
    EXPECT_CONSISTENT(project);
    return *group;
}

void PanelTest::noStep(const std::function<void()>& action) {
    const std::size_t undo = stack.undoCount();
    // A changed redo count exposes an action that dropped or used undone steps.
    const std::size_t redo = stack.redoCount();
    action();
    EXPECT_EQ(stack.undoCount(), undo) << "the action recorded a step";
    EXPECT_EQ(stack.redoCount(), redo);
}

} // namespace tressel::test
