/*
 * Shows a slice's name and path and turns typing in the name field into undoable renames.
 * textEdited and Enter both lead to _addContentChange, which either starts a step on the change
 * stack or replaces the one it started earlier. _step refers to that step and _stepBase holds the
 * name before it. Focus changes and setSlice clear _step, so the next edit begins a new step.
 */
#include "tressel/ui/widget/edit/material_info_widget.h"

#include <QGridLayout>
#include <QLabel>
#include <QEvent>
#include <QLineEdit>

#include "tressel/generated/l10n.h"
#include "tressel/ui/widget/edit/panel_parts.h"
#include "tressel/ui/widget/parts/scroll_text_widget.h"
#include "tressel/ui/widget/parts/text_field_key_filter.h"
#include "tressel/undo/change_stack.h"
#include "tressel/undo/value_changes.h"

namespace tressel {

namespace {
constexpr int kRowHeight = 30;
}

MaterialInfoWidget::MaterialInfoWidget(int labelWidth, int gap, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("materialInfo"));
    const S& s = S::of(this);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(gap);
    grid->setVerticalSpacing(0);
    grid->setColumnMinimumWidth(0, labelWidth);
    grid->setColumnStretch(1, 1);

    QLabel* nameLabel = _createStyleText(s.sourceName(), this);
    nameLabel->setFixedWidth(labelWidth);
    grid->addWidget(nameLabel, 0, 0);
    _name = new QLineEdit(this);
    _name->setObjectName(QStringLiteral("nameField"));
    _name->setFixedHeight(kRowHeight);
    _name->setFont(style::uiFont(12));
    _name->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid #DDDDDD; color: #333333; padding: 0 4px; }"
                                        "QLineEdit:focus { border-color: #009FFF; }"));
    TextFieldKeyFilter::install(_name);
    _name->installEventFilter(this);
    // textEdited reports typing but not setText, so showName can fill the field without recording
    // a rename.
    connect(_name, &QLineEdit::textEdited, this, &MaterialInfoWidget::_addContentChange);
    // Enter goes through the same checks, so it does nothing when the slice already has the
    // field's text as its name.
    connect(_name, &QLineEdit::returnPressed, this, [this] { _addContentChange(_name->text()); });
    grid->addWidget(_name, 0, 1);

    QLabel* pathLabel = _createStyleText(s.sourcePath(), this);
    pathLabel->setFixedWidth(labelWidth);
    grid->addWidget(pathLabel, 1, 0);
    _path = new ScrollTextWidget(QString(), style::uiFont(12), style::kDarkText, this);
    _path->setFixedHeight(kRowHeight);
    grid->addWidget(_path, 1, 1);
}

void MaterialInfoWidget::showName() {
    const QString name = _slice ? _slice->name() : QString();
    // setText would move the cursor to the end and drop the selection even for equal text.
    if (_name->text() != name) _name->setText(name);
}

void MaterialInfoWidget::showPath(const QString& path) {
    if (_path->text() != path) _path->setText(path);
}

// Watches focus events without consuming them; the field still handles each event itself.
bool MaterialInfoWidget::eventFilter(QObject* watched, QEvent* event) {
    // Focus in to focus out is one editing session; the next one starts a step of its own.
    if (watched == _name && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) _step.reset();
    return QWidget::eventFilter(watched, event);
}

void MaterialInfoWidget::_addContentChange(const QString& text) {
    // An emptied field leaves the slice with its last name until something is typed again.
    if (!_slice || text.isEmpty() || text == _slice->name()) return;
    ChangeStack& stack = ChangeStack::instance();
    // Typing AB and then ABC over the name A first adds A to AB, then replaces it with A to ABC.
    // The step is held weakly, so one the stack has let go of is not found here, and a refused
    // replacement falls through to a new step.
    if (const auto step = _step.lock()) {
        ChangeList merged;
        if (text != _stepBase) merged.push_back(std::make_shared<NameChange>(_slice, _stepBase, text));
        // Has to be read before the list is moved into replaceNewest.
        const bool dropped = merged.empty();
        if (stack.replaceNewest(step, std::move(merged))) {
            // Typed back to the name from before: no step is left.
            _step = dropped ? std::weak_ptr<const ChangeList>() : stack.newestGroup();
            return;
        }
    }
    // Taken before the rename is added, since it is the name an undo has to bring back.
    _stepBase = _slice->name();
    stack.add(std::make_shared<NameChange>(_slice, _stepBase, text));
    _step = stack.newestGroup();
}

} // namespace tressel
