#pragma once
// WorksReader: opens a project file into the open project and its materials.
//
// ".orv2" files are loaded directly; ".orv" files of the older editor are converted into a new
// ".orv2" file beside them first (WorksConverterOrv1), which is then loaded. A file that cannot
// be read or parsed, has no root "DorvEdit" or a project longer than kMaxProjectLength, gives
// no result and leaves the open project, its materials and its history as they were. Otherwise the project is cleared, the records of
// WorksXmlReaderOrv2 run as one group and the history is emptied, so opening is no undo step.
//
// One reader serves one load; keep it alive until its task completes. It runs on the thread
// that owns the project (its history is that thread's ChangeStack).
#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>

#include "tressel/ui/view_model/edit_project.h"
#include "tressel/ui/view_model/resource_model.h"
#include "tressel/works/works_info.h"
#include "tressel/works/xml_element.h"

namespace tressel {

class WorksReader {
public:
    // Files larger than this are refused unread.
    static constexpr qint64 kMaxFileSize = 256LL * 1024 * 1024;

    WorksReader(ResourceModelPtr resource, EditProjectPtr project, std::function<void(double)> onProgress = {});

    ResourceModelPtr resource;
    EditProjectPtr project;
    std::function<void(double)> onProgress;
    // Why the last read gave no result or an unsupported version; nothing after a load.
    std::optional<WorksLoadFailure> failure;

    // By the extension, compared exactly: ".orv2" or ".orv"; anything else gives no result.
    QCoro::Task<std::optional<WorksInfo>> read(QString path);
    QCoro::Task<std::optional<WorksInfo>> loadOrv2Works(QString path);
    // Converts the file, writes the result beside it under a free name and loads that. A file
    // that cannot be converted leaves nothing behind and gives no result.
    QCoro::Task<std::optional<WorksInfo>> loadOrv1Works(QString path);

    // The ".orv2" text of an ".orv" file's bytes, in indented form; empty when it cannot be
    // read or converted.
    static QByteArray convertOrv1(const QByteArray& bytes);
    // "<folder>/<name>.orv2", or "<name> (n).orv2" for the first n from 1 whose file is free.
    static QString orv2TargetFor(const QString& orvPath);
};

// The whole file, or nothing when it cannot be read or is larger than `limit` bytes; then
// `failure`, when given, says which.
std::optional<QByteArray> readWholeFile(const QString& path, qint64 limit, WorksLoadFailure* failure = nullptr);
// Why `bytes` are no readable document: damaged where the parser stopped, or no project file
// at all when no element had begun there.
WorksLoadFailure documentFailure(const QByteArray& bytes, const XmlParseError& error);

} // namespace tressel
