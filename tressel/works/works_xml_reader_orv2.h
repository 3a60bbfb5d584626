#pragma once
// WorksXmlReaderOrv2: turns a parsed ".orv2" document into the change records that build the
// project when they run: the material records first, then per track element its AddTrackChange
// (for a new track) and the AddSliceChange of each slice, then the transitions.
//
// Before the records run, the reader changes only the canvas (from "Render"); the slices it
// makes already own their engine items, which join the scene when their records run. What is
// malformed drops only its own element; missing media are still added as slices (without
// picture or sound) and listed in missingFiles, and so are files that exist but cannot be
// probed (no permission, damaged, gone since they were found). A "MaterialData" whose type is
// not an integer ends the whole read with an error.
//
// One reader serves one load. It runs on the thread of the project it fills, with that
// thread's engine binding and undo history; a worker thread passes proxyPort so its text
// slices are drawn by the user-interface thread, and diableThumbnail so probing makes no
// thumbnails. The document must outlive the task of read().
#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "tressel/drawable/ui_proxy.h"
#include "tressel/ui/view_model/edit_project.h"
#include "tressel/ui/view_model/resource_model.h"
#include "tressel/undo/change.h"
#include "tressel/works/works_def.h"
#include "tressel/works/xml_element.h"

namespace tressel {

struct WorksXmlReaderOptions {
    ResourceModelPtr resource;          // without it "Resource" is not read (the export)
    std::optional<QString> archiveDir;  // every path read is joined to it (archives)
    std::function<void(double)> onProgress;
    bool diableThumbnail = false;
    UiProxySendPort proxyPort;
};

class WorksXmlReaderOrv2 {
public:
    explicit WorksXmlReaderOrv2(EditProjectPtr project, WorksXmlReaderOptions options = {});

    ResourceModelPtr resource;
    EditProjectPtr project;
    bool diableThumbnail = false;
    // Materials read from "Resource" by file path; slices of those files reuse their probe.
    QHash<QString, EditMaterialDataPtr> materials;
    std::optional<QString> archiveDir;
    std::function<void(double)> onProgress;
    QStringList missingFiles;
    UiProxySendPort proxyPort;

    // The records in execution order; `document` is the root "DorvEdit".
    QCoro::Task<ChangeList> read(const XmlElement& document);

    // Where the last item or transition of `document` (the root "DorvEdit") ends, in
    // milliseconds; items whose times would drop them do not count.
    static std::int64_t projectLength(const XmlElement& document);

    // "x: 1, y: 2, width: 3, height: 4" in any order; nothing when a key is missing or a
    // number does not parse.
    static std::optional<FileRect> _readRect(const QString& text);

private:
    QCoro::Task<ChangeList> _readResource(const XmlElement& resourceElement);
    QCoro::Task<ChangeList> _readTimeLine(const XmlElement& timeline);
    ChangeList _readTranstion(const XmlElement& trans, const QHash<QString, EditSlicePtr>& slices);
    // The material of an existing file: the one of the resource part, else the one probed for an
    // earlier slice of this read, else probed now. A failed probe reaches the caller.
    QCoro::Task<EditMaterialDataPtr> _materialOf(QString path);
    // The same, with a failed probe logged and giving no material: the slice of such a file is
    // read like one whose file is missing.
    QCoro::Task<EditMaterialDataPtr> _probedMaterialOf(QString path);
    QHash<QString, EditMaterialDataPtr> _probed;
    // Whether a path names a file, asked of the system once per read: many slices share a file.
    bool _isFile(const QString& path);
    QHash<QString, bool> _files;
    QCoro::Task<ChangePtr> _readVideoNode(const XmlElement& node, EditTrackPtr track);
    QCoro::Task<ChangePtr> _readImageNode(const XmlElement& node, EditTrackPtr track);
    QCoro::Task<ChangePtr> _readGifNode(const XmlElement& node, EditTrackPtr track, QString path);
    QCoro::Task<ChangePtr> _readAudioNode(const XmlElement& node, EditTrackPtr track);
    QCoro::Task<ChangePtr> _readMusicNode(const XmlElement& node, EditTrackPtr track);
    QCoro::Task<ChangePtr> _readSubtitleNode(const XmlElement& node, EditTrackPtr track);

    QString _joinPath(const QString& path) const;
    void _progress(double value) const {
        if (onProgress) onProgress(value);
    }
};

} // namespace tressel
