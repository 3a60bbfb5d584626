#pragma once
// WindowsApp: the root view. It gives the window its title, the UI font families and the
// locale of the running language, keeps the keyboard focus on the main view whenever nothing
// inside it holds the focus and no dialog, menu or drop-down list is open (a clicked button
// inside hands it back at once), and hosts EditApp.
// User-interface thread only.
#include <QMetaObject>
#include <QStringList>
#include <QWidget>

#include "tressel/ui/app/edit_app.h"

namespace tressel {

class AppWindow;
class LanguageProvider;
struct RootModels;

class WindowsApp : public QWidget {
    Q_OBJECT
public:
    WindowsApp(RootModels& models, QStringList args, AppWindow* window, EditAppServices services = {},
               QWidget* parent = nullptr);
    ~WindowsApp() override;

    EditApp* editApp() const { return _editApp; }

    // The root focus rule, run on every focus change of the application.
    void onFocusChanged(QWidget* now);

private:
    void _applyFrame();

    RootModels& _models;
    AppWindow* _window;
    EditApp* _editApp;
    QMetaObject::Connection _focusListener;
};

} // namespace tressel
