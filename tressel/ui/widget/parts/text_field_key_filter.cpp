/*
 * Keeps a few keys with a text field by acting on two events in turn: the shortcut offer is
 * accepted, then the key press is delivered by hand and ended. A property set on the field serves
 * both as the guard against a second install and as the answer to keepsKey.
 */
#include "tressel/ui/widget/parts/text_field_key_filter.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace tressel {
namespace {
constexpr const char* kMarker = "tresselKeepsShortcutKeys";
}

TextFieldKeyFilter* TextFieldKeyFilter::shared() {
    static TextFieldKeyFilter* filter = new TextFieldKeyFilter(QCoreApplication::instance());
    return filter;
}

void TextFieldKeyFilter::install(QWidget* field) {
    // A marked field returns here, so installing twice is harmless, as is a null field.
    if (!field || field->property(kMarker).toBool()) return;
    field->setProperty(kMarker, true);
    field->installEventFilter(shared());
}

bool TextFieldKeyFilter::isKeptKey(int key) {
    return key == Qt::Key_Space || key == Qt::Key_Z || key == Qt::Key_Y || key == Qt::Key_Return ||
           key == Qt::Key_Enter;
}

bool TextFieldKeyFilter::keepsKey(const QObject* field, int key) {
    return field && field->property(kMarker).toBool() && isKeptKey(key);
}

bool TextFieldKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Returning false as well lets the field see the offer itself.
        if (isKeptKey(key->key())) key->accept();
        return false;
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (!isKeptKey(key->key())) return false;
        // Deliver to the field only; whatever the field ignores stops here.
        // QObject::event is public; the call still reaches the field's own handler.
        watched->event(event);
        // Qt would carry an ignored press up to the parent widget, so it is marked accepted
        // whatever the field did.
        event->accept();
        return true;
    }
    return false;
}

} // namespace tressel
