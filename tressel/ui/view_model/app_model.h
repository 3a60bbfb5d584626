#pragma once
// AppModel: application state that many views show but that is not part of the project
// file: the project's path and the path an unsaved project is offered to be saved as, the
// short status text of the menu bar, whether the open project is an archive, whether the
// preview fills the window, the page of the resource browser and the installed fonts.
//
// Created once at start-up and used on the user-interface thread only. Setters marked
// "notifies" emit changed(); the plain fields notify nobody.
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>

#include "tressel/ui/view_model/font_data.h"
#include "tressel/ui/view_model/resource_page_index.h"

namespace tressel {

class AppModel : public QObject {
    Q_OBJECT
public:
    explicit AppModel(QList<FontData> fontFamilies, QObject* parent = nullptr);
    // `createdAt` stands for the moment of creation (the default path of an unsaved project
    // is named after it).
    AppModel(QList<FontData> fontFamilies, const QDateTime& createdAt, QObject* parent = nullptr);

    // The title of the project in the menu bar: the status text while one is shown, else
    // the project file's name without its extension, else the untitled name.
    QString worksInfo() const;
    // Shows `text` as status for one second (a later text restarts the second). Notifies,
    // and notifies again when the text is cleared.
    void setWorksInfo(const QString& text);
    // The status text alone, empty while none is shown.
    const QString& statusText() const { return _worksInfo; }

    const QString& worksPath() const { return _worksPath; }
    void setWorksPath(const QString& path); // notifies

    ResourcePageIndex resourcePage() const { return _resourcePage; }
    void setResourcePage(ResourcePageIndex page); // notifies

    bool previewMaximized() const { return _previewMaximized; }
    void setPreviewMaximized(bool maximized); // notifies

    // The file an unsaved project is offered to be saved as: the temporary folder joined
    // with yyyyMMdd_HHmmss of the creation time and ".orv2".
    const QString& worksTempPath() const { return _worksTempPath; }
    void setWorksTempPath(const QString& path) { _worksTempPath = path; }

    bool worksArchived() const { return _worksArchived; }
    void setWorksArchived(bool archived) { _worksArchived = archived; }

    // The font selector sorts this list in place.
    const QList<FontData>& fontFamilies() const { return _fontFamilies; }
    QList<FontData>& fontFamilies() { return _fontFamilies; }
    void setFontFamilies(QList<FontData> families) { _fontFamilies = std::move(families); }

    // True while a status text waits to be cleared.
    bool statusPending() const { return _worksInfoTimer.isActive(); }

    void notifyListeners() { emit changed(); }

    // How long a status text stays.
    static constexpr std::chrono::milliseconds kStatusDuration{1000};

signals:
    void changed();

private:
    void _clearWorksInfo();

    QString _worksTempPath;
    QString _worksPath;
    QString _worksInfo;
    QTimer _worksInfoTimer; // one-shot; active while a status text is pending
    bool _worksArchived = false;
    bool _previewMaximized = false;
    ResourcePageIndex _resourcePage = ResourcePageIndex::material;
    QList<FontData> _fontFamilies;
};

// The default file name of an unsaved project created at `time`: "yyyyMMdd_HHmmss.orv2".
QString worksTempFileName(const QDateTime& time);

} // namespace tressel
