#pragma once
// Shared pieces of the panel tests: a project of picture and text slices with a viewport, the
// language switch, and the check of one user action as exactly one undo step that undoes to the
// state before it and redoes to the state after it, with the model consistent each time.
#include <QColor>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "model_support.h"
#include "support/temp_home.h"
#include "tressel/ui/view_model/edit_text_slice.h"
#include "tressel/ui/view_model/edit_transition_slice.h"
#include "tressel/ui/view_model/track_viewport_model.h"

namespace tressel::test {

// An installed family (scripts/install-deps.sh installs fonts-dejavu-core), and a second one.
inline const QString kFamily = QStringLiteral("DejaVu Sans");
inline const QString kOtherFamily = QStringLiteral("WenQuanYi Micro Hei");

// Every field of a text slice that a text record writes.
struct TextFields {
    QString content, family;
    double size = 0;
    QColor color, background;
    std::int64_t textAlpha = 0, backgroundAlpha = 0;
    bool bold = false, italic = false, underline = false, strikeout = false;
    bool border = false;
    std::int64_t borderWidth = 0;
    QColor borderColor;
    bool outline = false;
    std::int64_t outlineWidth = 0, outlineAlpha = 0;
    QColor outlineColor;
    bool operator==(const TextFields&) const = default;
};
TextFields textFields(const EditTextSlice& slice);

class PanelTest : public ModelTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A picture slice on the image track; the history is emptied afterwards.
    EditSlicePtr image(std::int64_t start, std::int64_t duration);
    EditTransitionSlicePtr transition(std::int64_t start, std::int64_t duration, const EditSlicePtr& left,
                                      const EditSlicePtr& right, const QString& shader = QStringLiteral("clip_cross"));
    // A text slice of `content` in kFamily at 20 points on the text track.
    EditTextSlicePtr text(const QString& content, std::int64_t start = 0);
    void edit(const EditSlicePtr& slice) { viewport->setEditingSlice(slice); }

    // Runs `action`, which must make exactly one undo step, and checks that step; its records.
    ChangeList step(const std::function<void()>& action);
    // Runs `action`, which must record nothing.
    void noStep(const std::function<void()>& action);

    // Runs the panels in English or Chinese (catalogue and fixed labels).
    static void setLanguage(const QString& code);

    TempHome home;
    std::unique_ptr<TrackViewportModel> viewport;

private:
    struct Snapshot {
        ModelState model;
        std::vector<TextFields> texts;
        bool operator==(const Snapshot&) const = default;
    };
    Snapshot snapshot() const;
};

// The first record of type R in `changes`, or null.
template <typename R>
std::shared_ptr<R> record(const ChangeList& changes, std::size_t index = 0) {
    if (index >= changes.size()) return nullptr;
    return std::dynamic_pointer_cast<R>(changes[index]);
}

} // namespace tressel::test
