#include "tressel/ui/view_model/app_model.h"

#include <QDir>
#include <QFileInfo>

#include "tressel/ui/view_model/language_provider.h"

namespace tressel {

QString worksTempFileName(const QDateTime& time) {
    return time.toString(QStringLiteral("yyyyMMdd_HHmmss")) + QStringLiteral(".orv2");
}

AppModel::AppModel(QList<FontData> fontFamilies, QObject* parent)
    : AppModel(std::move(fontFamilies), QDateTime::currentDateTime(), parent) {}

AppModel::AppModel(QList<FontData> fontFamilies, const QDateTime& createdAt, QObject* parent)
    : QObject(parent), _fontFamilies(std::move(fontFamilies)) {
    // The temporary folder is known at once here, so the default path is ready before any
    // save could ask for it.
    _worksTempPath = QDir(QDir::tempPath()).filePath(worksTempFileName(createdAt));
    _worksInfoTimer.setSingleShot(true);
    // Precise: a coarse timer may fire a little early, and the text must stay its full second.
    _worksInfoTimer.setTimerType(Qt::PreciseTimer);
    connect(&_worksInfoTimer, &QTimer::timeout, this, &AppModel::_clearWorksInfo);
}

QString AppModel::worksInfo() const {
    if (!_worksInfo.isEmpty()) return _worksInfo;
    if (!_worksPath.isEmpty()) return QFileInfo(_worksPath).completeBaseName();
    return LanguageProvider::getUntitle();
}

void AppModel::setWorksInfo(const QString& text) {
    _worksInfo = text;
    // start() cancels a pending clear, so the second counts from the latest text.
    _worksInfoTimer.start(kStatusDuration);
    emit changed();
}

void AppModel::_clearWorksInfo() {
    _worksInfo.clear();
    emit changed();
}

void AppModel::setWorksPath(const QString& path) {
    _worksPath = path;
    emit changed();
}

void AppModel::setResourcePage(ResourcePageIndex page) {
    _resourcePage = page;
    emit changed();
}

void AppModel::setPreviewMaximized(bool maximized) {
    _previewMaximized = maximized;
    emit changed();
}

} // namespace tressel
