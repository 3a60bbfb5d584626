#pragma once
// ResourceWorkPage: the fourth page of the resource browser: the recent projects of AppConfig,
// newest first, one painted row each (file name and date, then the full path).
//
// A double click opens a row's project; the row menu (secondary button) opens it too, renames
// its file in place, shows it in the file manager, opens another project through the open
// dialog, or takes the row off the list (the file stays). Every change of the list goes
// through AppConfig, and the page redraws from it whenever it signals.
//
// Renaming puts one text field (at most 30 characters, keeping the application's shortcut keys
// away) over the row's name. Losing the focus, Enter, or a click anywhere on the page commits:
// a name with one of \ / : * ? " < > | is refused with a message, an empty one silently (it would
// make a hidden file of the extension alone); otherwise the file the rename began on is renamed
// beside itself (the list may have moved it to another row meanwhile),
// keeping its extension, never over an existing file. A refused rename is logged as an
// uncaught error and changes nothing. Renaming the open project moves AppModel's project path
// with it. The field closes whatever the outcome. UI thread only.
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include "tressel/ui/widget/resource/resource_services.h"

class QAbstractScrollArea;
class QLineEdit;
#include <QMenu>

namespace tressel {

struct RootModels;

class ResourceWorkPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 60;
    static constexpr int kMargin = 16;

    ResourceWorkPage(RootModels& models, ResourceServices services, QWidget* parent = nullptr);
    ~ResourceWorkPage() override;

    // The date a row shows: the file's status-change time in local time as
    // "yyyy年MM月dd日 HH:mm:ss", empty when the file does not exist.
    static QString worksDate(const QString& path);

    QAbstractScrollArea* list() const { return _list; }
    // A row's rectangle in the list's viewport, at the current scroll offset.
    QRect rowRect(int index) const;
    int rowAt(QPoint viewportPos) const;
    int rowCount() const;
    int hoveredRow() const { return _hovered; }
    int renameIndex() const { return _renameIndex; }
    QLineEdit* renameField() const { return _field; }
    // The open row menu, null when none is open.
    QMenu* contextMenu() const { return _menu; }

    void _showContextMenu(const QString& path, QPoint globalPos, int index);
    void _startRename(int index);
    // Commits the running rename, or closes the field when none runs.
    void _onRenameClick();
    QCoro::Task<> _rename(QString oldPath, QString newPath);

    // The list's own events, handed over by its viewport.
    void _paintRows(QPainter& painter, const QRect& dirty);
    void _onHover(int row);
    void _onPress(QMouseEvent* event);
    void _onDoubleClick(QMouseEvent* event);
    // Keeps the rename field over its row (after a scroll or a change of the list).
    void _placeField();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Row {
        QString path;
        QString fileName;
        QString date;
    };
    void _onConfigChanged();
    // The row showing `path`, -1 when none does.
    int _indexOf(const QString& path) const;
    void _onTextFieldFocusChanged();
    void _loadWorks(const QString& path);

    RootModels& _models;
    ResourceServices _services;
    QAbstractScrollArea* _list = nullptr;
    QLineEdit* _field = nullptr;
    QList<Row> _rows;
    int _hovered = -1;
    int _renameIndex = -1;
    QString _renamePath; // the file being renamed, which the commit renames wherever its row went
    QPointer<QMenu> _menu;
};

} // namespace tressel
