#pragma once
// Keeps Space, Z, Y and Enter typed into a text field away from the application-wide shortcuts
// (play, undo, redo, ...) while the field itself still receives them.
//
// Qt offers a focused widget every key as a ShortcutOverride before any shortcut may fire;
// accepting it makes the key an ordinary key press of the field. The press is then handed to
// the field directly and not passed on to its parents, where key-press based handlers live.
// Application key handlers that look at events themselves can ask `keepsKey` as well.
#include <QObject>

class QKeyEvent;
class QWidget;

namespace tressel {

class TextFieldKeyFilter : public QObject {
    Q_OBJECT
public:
    // Installs the one shared filter on `field`.
    static void install(QWidget* field);
    // True when `field` carries the filter and `key` is one of the keys it keeps.
    static bool keepsKey(const QObject* field, int key);
    static bool isKeptKey(int key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
    static TextFieldKeyFilter* shared();
};

} // namespace tressel
