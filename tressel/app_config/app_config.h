#pragma once
// AppConfig: the settings that survive a restart, kept in "AppConfig.ini" in the folder
// "Tressel" of the user's configuration folder: the recent projects (most recent first),
// the auto-save file of the last run, the last folders of three dialogs, the snapping switch
// with its silenced hint, the microphone and the waveform display.
//
// Other parts change the fields directly and call flush(), which rewrites the whole file from
// the fields in a fixed order; sections, keys and comments of the file that are not fields
// here are not written again. Recent-project edits notify through changed(); the file changes
// only in flush(). User-interface thread only; the file itself is written on a worker thread.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>
#include <memory>

#include "tressel/app_config/ini_file.h"

namespace tressel {

class AppConfig : public QObject {
    Q_OBJECT
public:
    // `config` is the parsed file and `path` its full path. Recent projects whose file is
    // gone (or is a folder) are dropped here.
    AppConfig(const IniDocument& config, const QString& path, QObject* parent = nullptr);
    ~AppConfig() override;

    // "<configuration folder>/Tressel/AppConfig.ini"; the folder is made when missing.
    static QString defaultConfigPath();
    // Reads the file at `path` (bad lines are logged and skipped) and builds the model.
    static std::unique_ptr<AppConfig> load(const QString& path, QObject* parent = nullptr);

    // Makes `path` the most recent project (moved to the front, never listed twice) and
    // notifies. The file is not written.
    void addWorks(const QString& path);
    // Removes the first entry equal to `path` and notifies. The file is not written.
    void removeWorks(const QString& path);
    // When `oldPath` is listed, renames that file to `newPath` and puts the new path in its
    // entry; then notifies, also when `oldPath` was not listed. A rename that fails, and one
    // whose target already exists (no file is ever replaced), throws std::runtime_error and
    // leaves the list alone without notifying. The file is not written.
    QCoro::Task<> renameWorks(QString oldPath, QString newPath);

    // Writes the whole file from the fields as they are at the call, replacing it atomically,
    // and completes once the text is on disk. When calls overlap, the file ends up holding the
    // text of the latest call. A failed write is logged and does not reach the caller.
    QCoro::Task<> flush();

    // The text flush() writes.
    QString toIniText() const;

    void notifyListeners() { emit changed(); }

    // Fields (plain; flush() writes them).
    QString configPath;
    QStringList worksHistory;
    QString autoSavePath;
    QString createDir;
    QString exportDir;
    QString archiveDir;
    bool autoAlignment = false;
    bool dontPrompt = false;
    QString inputDevice;
    bool waveform = false;
    QString whisperModels; // kept as read; nothing else uses it
    // Section "Service" ("url", "aesKey", "signSalt"): where the version check goes and the
    // secrets shared with that service. Kept as read and written back only when set.
    QString serviceUrl;
    QString serviceAesKey;
    QString serviceSignSalt;

signals:
    void changed();

private:
    struct _FlushState;
    std::shared_ptr<_FlushState> _flushState;
};

} // namespace tressel
