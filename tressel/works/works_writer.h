#pragma once
// WorksWriter: turns the open project into the text of a project file (".orv2").
//
// The plain variant serves New, Save, auto-save and the export (which hands the text to its
// worker thread); the archive variant writes the project into a folder beside a folder
// "resource" holding copies of every file it uses, with paths relative to the project file.
// The document is built in memory from the models in one synchronous pass, so the text is a
// consistent picture of the project; files are then written (through a temporary file renamed
// over the target, so a failed write never truncates a project) and copied off the calling
// thread. The only change to the model is the uuid a slice receives when it is first written.
//
// A writer serves one operation; keep it alive until its task completes. It runs on the thread
// that owns the models it reads (any thread with its own project). Nothing is caught inside:
// a failure to create the resource folder, to write the file or to copy media reaches the caller.
#include <QCoro/QCoroTask>
#include <QHash>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "tressel/ui/view_model/edit_project.h"
#include "tressel/ui/view_model/resource_model.h"
#include "tressel/works/xml_element.h"

namespace tressel {

// A project file that could not be written: which file and the system's reason.
class WorksWriteError : public std::runtime_error {
public:
    WorksWriteError(QString path, QString reason);
    QString path;
    QString reason;
};

// The copies of one archive run: source file -> target in the resource folder, in the order
// they were chosen.
class ArchiveFiles {
public:
    bool contains(const QString& source) const { return _index.contains(source); }
    QString target(const QString& source) const;
    bool hasTarget(const QString& target) const { return _targets.contains(target); }
    void insert(const QString& source, const QString& target);
    const std::vector<std::pair<QString, QString>>& entries() const { return _entries; }
    std::size_t size() const { return _entries.size(); }
    bool empty() const { return _entries.empty(); }

private:
    std::vector<std::pair<QString, QString>> _entries;
    QHash<QString, std::size_t> _index;
    QSet<QString> _targets;
};

class WorksWriter {
public:
    WorksWriter(EditProjectPtr project, ResourceModelPtr resource, std::function<void(double)> onProgress = {});

    // What the writer reads: the open project and its materials (may be null: no materials).
    EditProjectPtr project;
    ResourceModelPtr resource;
    // Progress 0..1 of archive().
    std::function<void(double)> onProgress;
    ArchiveFiles archiveFiles;

    // The plain variant in UTF-8. Gives every slice without a uuid its uuid; changes nothing else.
    QByteArray writeToBytes();
    // The same as text.
    QString writeToString();
    // The plain variant, written to `path` in UTF-8 (created or replaced whole).
    QCoro::Task<> write(QString path);
    // The archive variant written to `path`, then the media copied into "resource" beside it.
    QCoro::Task<> archive(QString path);

    // The relative archive path of `path` ("resource\" + name), choosing and recording its copy.
    // A file already lying in the resource folder keeps its place. A name is reused for another
    // source only when the file already there has exactly the source's content (an earlier
    // archive into the same folder), otherwise the next free name is chosen.
    QString _copyArchiveFile(const QString& path, const QString& resourceFolder);

    // Writes bytes to `path` through a temporary file renamed over it, off the calling thread.
    static QCoro::Task<> writeFileAtomically(QString path, QByteArray bytes);

private:
    // The compact text of the document.
    QByteArray _buildDocument(const std::optional<QString>& resourceFolder);
    void _buildRender(XmlCompactWriter& xml);
    void _buildResource(XmlCompactWriter& xml, const std::optional<QString>& resourceFolder);
    void _buildTimeLine(XmlCompactWriter& xml, const std::optional<QString>& resourceFolder);
    void _buildTrack(XmlCompactWriter& xml, const EditTrack& track, int row,
                     const std::optional<QString>& resourceFolder);
    void _buildSlice(XmlCompactWriter& xml, EditSlice& slice, const std::optional<QString>& resourceFolder);
    void _buildTrans(XmlCompactWriter& xml);
    QString _path(const QString& path, const std::optional<QString>& resourceFolder);
};

// The code of a track type, slice type or material type in the file (0 for unknown kinds).
int trackTypeCode(EditTrackType type);
int sliceTypeCode(EditSliceType type);
int materialTypeCode(EditMaterialType type);

} // namespace tressel
