// The two panels in an offscreen window: the controls reach the rules and show what they
// give back in place, a refresh while a number is typed in leaves the edit its step, one drag
// of the slider and one focus of the content field are one step each, the content field keeps
// its focus and frame, the size fields stop at the measured text and their undo draws the
// text again, the font selector follows undo, the colour picker keeps a cancelled pick, and
// Back. Pixel probes of both panels in English and Chinese.
#include <QColorDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

#include "panel_support.h"
#include "tressel/ui/view_model/app_model.h"
#include "tressel/ui/view_model/language_provider.h"
#include "tressel/ui/widget/dialog/color_picker_dialog.h"
#include "tressel/ui/widget/dialog/dialog_chrome.h"
#include "tressel/ui/widget/dialog/dialog_stack.h"
#include "tressel/ui/widget/edit/subtitle_edit_widget.h"
#include "tressel/ui/widget/edit/transition_edit_widget.h"
#include "tressel/ui/widget/font/system_font_selector.h"
#include "tressel/ui/widget/parts/control_style.h"
#include "tressel/ui/widget/parts/custom_slider.h"
#include "tressel/ui/widget/parts/custom_spin_box.h"
#include "tressel/ui/widget/parts/text_field_key_filter.h"
#include "tressel/undo/text_changes.h"

namespace tressel::test {
namespace {

class PanelWidgetTest : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        app = std::make_unique<AppModel>(QList<FontData>{{kOtherFamily, kGb2312CharSet}, {kFamily, kAnsiCharSet}});
    }
    void TearDown() override {
        window.reset();
        PanelTest::TearDown();
    }

    template <typename Panel>
    Panel* show(Panel* panel) {
        window = std::make_unique<QWidget>();
        window->resize(702, 560);
        panel->setParent(window.get());
        panel->setGeometry(window->rect());
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QApplication::processEvents();
        return panel;
    }
    TransitionEditWidget* transitionPanel() {
        return show(new TransitionEditWidget(project, viewport.get()));
    }
    SubtitleEditWidget* textPanel() { return show(new SubtitleEditWidget(project, viewport.get(), *app)); }

    void type(CustomSpinBox* box, const QString& text) {
        box->lineEdit()->setFocus(Qt::MouseFocusReason);
        box->lineEdit()->selectAll();
        QTest::keyClick(box->lineEdit(), Qt::Key_Backspace);
        QTest::keyClicks(box->lineEdit(), text);
    }
    // Takes the focus away from whatever field has it: its edit finishes.
    void finish() {
        auto* elsewhere = new QLineEdit(window.get());
        elsewhere->show();
        elsewhere->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
        delete elsewhere;
    }
    QImage grab(QWidget* widget) { return widget->grab().toImage(); }
    // Share of the pixels of `area` that are clearly darker than white.
    static double ink(const QImage& image, QRect area) {
        int dark = 0;
        area &= image.rect();
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) dark += qGray(image.pixel(x, y)) < 160 ? 1 : 0;
        return area.isEmpty() ? 0 : double(dark) / (area.width() * area.height());
    }

    std::unique_ptr<AppModel> app;
    std::unique_ptr<QWidget> window;
};

TEST_F(PanelWidgetTest, TheTransitionPanelShowsTheRulesAndTheDurationFieldRecordsOnFinish) {
    auto left = image(0, 1000);
    auto right = image(1000, 3000);
    auto t = transition(750, 500, left, right);
    edit(t);
    TransitionEditWidget* panel = transitionPanel();
    EXPECT_EQ(panel->sideLabel()->text(), LanguageProvider::getTransRight());
    EXPECT_EQ(panel->typeMenu()->text(), LanguageProvider::getClipCross());
    EXPECT_EQ(panel->alignmentMenu()->text(), LanguageProvider::getSplitCenter());
    EXPECT_TRUE(panel->alignmentMenu()->isEnabled());
    EXPECT_TRUE(panel->slider()->isActive());
    EXPECT_EQ(panel->slider()->divisions(), 500);
    EXPECT_DOUBLE_EQ(panel->slider()->value(), 50);
    EXPECT_EQ(panel->durationBox()->text(), "500");

    step([&] {
        type(panel->durationBox(), QStringLiteral("5000"));
        EXPECT_EQ(stack.undoCount(), 0u);
        EXPECT_TRUE(panel->durationBox()->lineEdit()->hasFocus());
        finish();
    });
    EXPECT_EQ(t->duration(), 2000);
    EXPECT_EQ(panel->durationBox()->text(), "2000") << "the field shows the fitted length";
    EXPECT_EQ(panel->slider()->divisions(), 2000);

    // The type list opens with the current type marked and records a new one.
    panel->typeMenu()->openList();
    ASSERT_TRUE(panel->typeMenu()->isListOpen());
    EXPECT_EQ(panel->typeMenu()->listView()->count(), 14);
    step([&] {
        QTest::mouseClick(panel->typeMenu()->listView()->viewport(), Qt::LeftButton, {},
                          panel->typeMenu()->listView()->rowRect(4).center());
    });
    EXPECT_EQ(t->shader(), "trans_move");
    EXPECT_EQ(panel->typeMenu()->text(), LanguageProvider::getClipMove());
}

TEST_F(PanelWidgetTest, AnIndependentTransitionFarFromAnySliceGreysItsListAndItsSliderRecordsNothing) {
    auto last = image(0, 3000);
    auto t = transition(2000, 1000, last, nullptr);
    edit(t);
    TransitionEditWidget* panel = transitionPanel();
    EXPECT_EQ(panel->sideLabel()->text(), LanguageProvider::getTransIndependent());
    EXPECT_FALSE(panel->alignmentMenu()->isEnabled());
    panel->alignmentMenu()->openList();
    EXPECT_FALSE(panel->alignmentMenu()->isListOpen()) << "a grey list does not open";
    EXPECT_FALSE(panel->slider()->isActive());
    noStep([&] { QTest::mouseClick(panel->slider(), Qt::LeftButton, {}, QPoint(20, 10)); });
    EXPECT_DOUBLE_EQ(panel->slider()->value(), 100) << "the handle stays at the cut";
}

// A history signal while the duration is typed in (undo allowed again when a recording ends)
// leaves the field and what the edit is compared with; another transition to edit records the
// typed duration on the transition it was applied to.
TEST_F(PanelWidgetTest, ARefreshWhileTheDurationIsTypedInLeavesTheFinishedEditItsStep) {
    auto a = image(0, 3000);
    auto b = image(3000, 3000);
    auto c = image(6000, 3000);
    auto t = transition(2500, 1000, a, b);
    auto next = transition(5500, 1000, b, c);
    edit(t);
    TransitionEditWidget* panel = transitionPanel();
    step([&] {
        type(panel->durationBox(), QStringLiteral("2000"));
        stack.disable();
        stack.enable();
        EXPECT_EQ(panel->durationBox()->text(), "2000");
        finish();
    });
    EXPECT_EQ(t->duration(), 2000);
    EXPECT_EQ(t->start(), 2000) << "centred on the cut";
    step([&] {
        type(panel->durationBox(), QStringLiteral("600"));
        edit(next);
        finish();
    });
    EXPECT_EQ(t->duration(), 600);
    EXPECT_EQ(next->duration(), 1000) << "the other transition keeps its length";
    EXPECT_EQ(panel->durationBox()->text(), "1000");
}

// One drag of the slider, press to release, is one step back to where the transition lay,
// also when its first move attached an independent transition and took another one's edge.
TEST_F(PanelWidgetTest, OneDragOfTheSliderIsOneStep) {
    auto a = image(0, 2000);
    auto b = image(5000, 3000);
    auto c = image(8000, 3000);
    auto atEndOfA = transition(1500, 500, a, nullptr);
    auto loose = transition(5000, 1000, nullptr, b);
    auto joined = transition(7500, 1000, b, c);
    const struct {
        const char* what;
        EditTransitionSlicePtr t;
    } cases[] = {{"two-sided", joined}, {"attached by the drag", loose}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        edit(row.t);
        TransitionEditWidget* panel = transitionPanel();
        CustomSlider* slider = panel->slider();
        auto at = [&](double value) { return QPointF(slider->positionOf(value), slider->height() / 2.0); };
        step([&] {
            QTest::mousePress(slider, Qt::LeftButton, {}, at(30).toPoint());
            for (double value : {40.0, 60.0, 70.0}) {
                QMouseEvent move(QEvent::MouseMove, at(value), slider->mapToGlobal(at(value)), Qt::NoButton,
                                 Qt::LeftButton, {});
                QApplication::sendEvent(slider, &move);
            }
            QTest::mouseRelease(slider, Qt::LeftButton, {}, at(70).toPoint());
        });
        const EditSlicePtr left = row.t->leftSlice();
        ASSERT_TRUE(left);
        EXPECT_NEAR(double(left->start() + left->duration() - row.t->start()), 700, 20)
            << "the cut lies where the drag let go";
    }
    EXPECT_FALSE(project->containsTransition(atEndOfA.get()));
}

TEST_F(PanelWidgetTest, TheContentFieldHasTheFocusAndItsEditsUntilItLosesItAreOneStep) {
    auto slice = text(QStringLiteral("Hello"));
    const QSize fitted = SubtitleEditState::measure(slice->contextText, kFamily, false, 20);
    slice->gsItem()->setSize(QSizeF(fitted));
    edit(slice);
    SubtitleEditWidget* panel = textPanel();
    EXPECT_EQ(panel->contentField()->toPlainText(), "Hello");
    EXPECT_TRUE(panel->contentField()->hasFocus());
    EXPECT_EQ(panel->contentFrameColor(), QColor(0, 120, 215));

    // An earlier edit, which one long typing must not push out of the history.
    step([&] { QTest::mouseClick(panel->toggle(SubtitleEditWidget::Toggle::bold), Qt::LeftButton); });
    panel->contentField()->setFocus(Qt::MouseFocusReason);
    panel->contentField()->moveCursor(QTextCursor::End);
    // 22 characters that outgrow the item: one step, whose undo gives back the text and the size.
    step([&] { QTest::keyClicks(panel->contentField(), QStringLiteral(", wide world of words!")); });
    EXPECT_EQ(slice->contextText, "Hello, wide world of words!");
    EXPECT_GT(slice->gsItem()->size().width(), fitted.width());
    EXPECT_EQ(stack.undoCount(), 2u);
    stack.undo();
    EXPECT_EQ(panel->contentField()->toPlainText(), "Hello") << "undo puts the text back into the field";
    EXPECT_TRUE(slice->bold);
    stack.redo();
    EXPECT_TRUE(TextFieldKeyFilter::keepsKey(panel->contentField(), Qt::Key_Z));

    finish();
    EXPECT_EQ(panel->contentFrameColor(), QColor(122, 122, 122));
    // Focus in again: the next typing is a step of its own; deleted and typed again, none.
    panel->contentField()->setFocus(Qt::MouseFocusReason);
    panel->contentField()->moveCursor(QTextCursor::End);
    noStep([&] {
        QTest::keyClick(panel->contentField(), Qt::Key_Backspace);
        QTest::keyClicks(panel->contentField(), QStringLiteral("!"));
    });
    step([&] { QTest::keyClicks(panel->contentField(), QStringLiteral("?")); });
    EXPECT_EQ(stack.undoCount(), 3u);
}

// A refresh that comes while a number is typed in (the history becoming usable again when a
// recording ends, a pointer edit's end in the preview, another text to edit) leaves the field's
// text and the value from before the typing: the finished edit is one step, undone exactly.
TEST_F(PanelWidgetTest, ARefreshWhileANumberIsTypedInLeavesTheFinishedEditItsStep) {
    using Number = SubtitleEditState::Number;
    auto slice = text(QStringLiteral("Hello"));
    auto second = text(QStringLiteral("Other"), 6000);
    slice->gsItem()->setPos(QPointF(10.25, -4.75));
    const TextFields otherFields = textFields(*second);
    const QPointF otherPos = second->gsItem()->pos();
    edit(slice);
    SubtitleEditWidget* panel = textPanel();
    enum class Refresh { history, preview, otherSlice };
    const struct {
        Number number;
        QString typed;
        Refresh refresh;
    } rows[] = {
        {Number::textAlpha, "100", Refresh::history},   {Number::backgroundAlpha, "80", Refresh::preview},
        {Number::borderWidth, "5", Refresh::history},   {Number::outlineWidth, "3", Refresh::preview},
        {Number::outlineAlpha, "128", Refresh::history}, {Number::angle, "45", Refresh::preview},
        {Number::x, "-150", Refresh::history},          {Number::y, "300", Refresh::preview},
        {Number::width, "900", Refresh::history},       {Number::height, "150", Refresh::preview},
        {Number::x, "40", Refresh::otherSlice},         {Number::textAlpha, "7", Refresh::otherSlice},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << "field " << int(row.number) << ", refresh " << int(row.refresh));
        edit(slice);
        CustomSpinBox* box = panel->numberBox(row.number);
        step([&] {
            type(box, row.typed);
            switch (row.refresh) {
            case Refresh::history: // a recording ended: undo is allowed again
                stack.disable();
                stack.enable();
                break;
            case Refresh::preview: project->previewNotifier.update(); break;
            case Refresh::otherSlice: edit(second); break;
            }
            if (row.refresh != Refresh::otherSlice) {
                EXPECT_EQ(box->text(), row.typed) << "the typed text stays";
            }
            finish();
        });
    }
    EXPECT_EQ(slice->gsItem()->pos(), QPointF(40, 300));
    EXPECT_EQ(slice->textAlpha, 7);
    EXPECT_TRUE(textFields(*second) == otherFields) << "the other text kept its values";
    EXPECT_EQ(second->gsItem()->pos(), otherPos);
}

// A size record draws the text at the size it writes, on execute, undo and redo: the text is
// never left drawn at the other size.
TEST_F(PanelWidgetTest, UndoingASizeDrawsTheTextAtTheSizeItGivesBack) {
    auto slice = text(QStringLiteral("Hello"));
    const QSize fitted = SubtitleEditState::measure(slice->contextText, kFamily, false, 20);
    slice->gsItem()->setSize(QSizeF(fitted));
    edit(slice);
    SubtitleEditWidget* panel = textPanel();
    auto drawnAtItemSize = [&] { return slice->drawSize() == slice->gsItem()->size(); };

    step([&] {
        type(panel->numberBox(SubtitleEditState::Number::width), QStringLiteral("900"));
        finish();
    });
    EXPECT_EQ(slice->drawSize(), QSizeF(900, fitted.height()));
    stack.undo();
    EXPECT_EQ(slice->gsItem()->size(), QSizeF(fitted));
    EXPECT_TRUE(drawnAtItemSize()) << "drawn at the size undo gave back";
    stack.redo();
    EXPECT_TRUE(drawnAtItemSize());
    stack.undo();

    // Content that outgrew the item: its undo shrinks the item and draws the text there.
    panel->contentField()->setFocus(Qt::MouseFocusReason);
    panel->contentField()->moveCursor(QTextCursor::End);
    step([&] { QTest::keyClicks(panel->contentField(), QStringLiteral(" and more")); });
    ASSERT_GT(slice->gsItem()->size().width(), fitted.width());
    stack.undo();
    EXPECT_EQ(slice->gsItem()->size(), QSizeF(fitted));
    EXPECT_TRUE(drawnAtItemSize());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !slice->isDrawing(); }, 10000));
}

TEST_F(PanelWidgetTest, AWidthTypedBelowTheMeasuredTextBecomesTheMinimum) {
    auto slice = text(QStringLiteral("Hello"));
    edit(slice);
    SubtitleEditWidget* panel = textPanel();
    const QSize measured = panel->state().shown().measured;
    CustomSpinBox* width = panel->numberBox(SubtitleEditState::Number::width);
    EXPECT_EQ(width->min(), measured.width());
    step([&] {
        type(width, QStringLiteral("10"));
        finish();
    });
    EXPECT_EQ(slice->gsItem()->size().width(), measured.width());
    EXPECT_EQ(width->text(), QString::number(measured.width()));
}

TEST_F(PanelWidgetTest, UndoingAFamilyChoiceShowsTheOldFamily) {
    auto slice = text(QStringLiteral("Hello"));
    edit(slice);
    SubtitleEditWidget* panel = textPanel();
    ASSERT_EQ(panel->fontSelector()->selected()->name, kFamily);
    panel->fontSelector()->menu()->openList();
    ChoiceList* list = panel->fontSelector()->menu()->listView();
    ASSERT_TRUE(list);
    const int other = panel->fontSelector()->fonts().indexOf(FontData{kOtherFamily, kGb2312CharSet});
    step([&] { QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->rowRect(other).center()); });
    EXPECT_EQ(slice->fontFamily, kOtherFamily);
    EXPECT_EQ(panel->fontSelector()->selected()->name, kOtherFamily);
    stack.undo();
    EXPECT_EQ(panel->fontSelector()->selected()->name, kFamily);
}

TEST_F(PanelWidgetTest, ACancelledPickLeavesTheSliceAndTheNextPickStartsThere) {
    auto slice = text(QStringLiteral("Hello"));
    edit(slice);
    SubtitleEditWidget* panel = textPanel();
    ColorSwatch* swatch = panel->swatch(SubtitleEditState::ColorRow::text);
    auto picker = [&]() -> ColorPickerDialog* {
        ColorPickerDialog* found = nullptr;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return (found = qobject_cast<ColorPickerDialog*>(DialogStack::of(window.get()).top())) != nullptr; },
            5000));
        return found;
    };
    auto closed = [&] { return QTest::qWaitFor([&] { return DialogStack::of(window.get()).isEmpty(); }, 5000); };

    QTest::mouseClick(swatch, Qt::LeftButton);
    ColorPickerDialog* dialog = picker();
    ASSERT_TRUE(dialog);
    auto* colors = qobject_cast<QColorDialog*>(dialog->picker());
    EXPECT_EQ(colors->currentColor(), QColor(Qt::white));
    colors->setCurrentColor(Qt::red);
    noStep([&] {
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        ASSERT_TRUE(closed());
    });
    EXPECT_EQ(slice->color, QColor(Qt::white));
    EXPECT_EQ(swatch->color(), QColor(Qt::white));

    QTest::mouseClick(swatch, Qt::LeftButton);
    dialog = picker();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(qobject_cast<QColorDialog*>(dialog->picker())->currentColor(), QColor(Qt::red));
    step([&] {
        QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return stack.undoCount() == 1; }, 5000));
    });
    EXPECT_EQ(slice->color, QColor(Qt::red));
    EXPECT_EQ(swatch->color(), QColor(Qt::red));
}

TEST_F(PanelWidgetTest, BackDrawsTheTextOnceAndEndsEditing) {
    auto slice = text(QStringLiteral("Hello"));
    edit(slice);
    SubtitleEditWidget* panel = textPanel();
    const std::uint64_t draws = slice->drawCount();
    noStep([&] { QTest::mouseClick(panel->backButton(), Qt::LeftButton); });
    EXPECT_EQ(slice->drawCount(), draws + 1);
    EXPECT_EQ(viewport->editingSlice(), nullptr);
}

// Pixel probes of both panels in both languages.
class PanelScreenshotTest : public PanelWidgetTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(PanelScreenshotTest, TheTransitionPanelDrawsItsRowsAndTheTipsBoldMiddle) {
    setLanguage(GetParam());
    const bool english = QString(GetParam()) == "en";
    auto t = transition(2500, 1000, image(0, 3000), image(3000, 3000));
    edit(t);
    TransitionEditWidget* panel = transitionPanel();
    const QImage shot = grab(panel);

    // The dropdowns start after the label column, which is wider for the English labels.
    const QRect type = panel->typeMenu()->geometry();
    EXPECT_EQ(type.left(), 20 + (english ? 92 : 70));
    EXPECT_EQ(QColor(shot.pixel(type.left(), type.center().y())), QColor(0x99, 0x99, 0x99)) << "the box's frame";
    EXPECT_GT(ink(shot, QRect(20, type.top(), english ? 92 : 70, type.height())), 0.02) << "the label is drawn";
    // An active slider: the blue part of the track before the handle.
    const QRect slider = panel->slider()->geometry();
    EXPECT_EQ(QColor(shot.pixel(slider.left() + 10, slider.center().y())), style::kBlue);
    // The tip: its bold middle carries more ink than the plain run before it.
    const QRect tip = panel->tip()->geometry();
    const QRect bold = panel->tip()->boldRect().translated(tip.topLeft());
    const QRect plain(tip.left() + (bold.left() - tip.left()) / 2, tip.top(), (bold.left() - tip.left()) / 2, tip.height());
    ASSERT_GT(bold.width(), 10);
    ASSERT_GT(plain.left(), tip.left());
    const double boldInk = ink(shot, bold), plainInk = ink(shot, plain);
    EXPECT_GT(plainInk, 0.01) << "the plain run is drawn";
    EXPECT_GT(boldInk, plainInk * 1.15) << "bold " << boldInk << ", plain " << plainInk;
    setLanguage(QStringLiteral("zh"));
}

TEST_P(PanelScreenshotTest, TheTextPanelDrawsItsTabFieldsAndSwatches) {
    setLanguage(GetParam());
    auto slice = text(QStringLiteral("Hello"));
    slice->color = QColor(0x20, 0xC0, 0x40);
    edit(slice);
    SubtitleEditWidget* panel = textPanel();
    const QImage shot = grab(panel);
    auto at = [&](QWidget* w, QPoint p) { return QColor(shot.pixel(w->mapTo(panel, p))); };

    ColorSwatch* swatch = panel->swatch(SubtitleEditState::ColorRow::text);
    EXPECT_EQ(at(swatch, swatch->rect().center()), QColor(0x20, 0xC0, 0x40));
    EXPECT_EQ(at(panel->contentField(), QPoint(0, 60)), QColor(0, 120, 215)) << "the focused field's frame";
    auto* tab = panel->findChild<QLabel*>(QStringLiteral("paramTab"));
    ASSERT_TRUE(tab);
    EXPECT_EQ(tab->text(), GetParam() == QString("en") ? "Param" : "参数");
    auto* line = panel->findChild<QWidget*>(QStringLiteral("paramTabLine"));
    ASSERT_TRUE(line);
    EXPECT_EQ(at(line, QPoint(line->width() / 2, 1)), style::kBlue) << "the tab's underline";
    EXPECT_EQ(line->width(), tab->width());
    EXPECT_GT(ink(shot, tab->geometry()), 0.02) << "the tab's name is drawn";
    // The back button's label.
    DialogButton* back = panel->backButton();
    EXPECT_GE(back->width(), 82);
    EXPECT_GE(back->height(), 38);
    EXPECT_GT(ink(shot, back->geometry().adjusted(4, 4, -4, -4)), 0.01);
    setLanguage(QStringLiteral("zh"));
}

INSTANTIATE_TEST_SUITE_P(Languages, PanelScreenshotTest, ::testing::Values("en", "zh"));

} // namespace
} // namespace tressel::test
