/*
 * Opens a project file in stages that can each stop the load: the extension picks the route, a
 * worker thread reads and parses or converts the bytes, and the calling thread then changes the
 * project. An older file is converted, written beside the original and sent through the same
 * loading as a current one. Nothing in the open project is touched until parsing and the length
 * check have passed. The reason for a stop travels as a WorksLoadFailure from the helpers and the
 * worker into `failure`.
 */
#include "tressel/works/works_reader.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QVersionNumber>
#include <QtConcurrent>
#include <QCoro/QCoroFuture>

#include "tressel/embeded_plugin/logger.h"
#include "tressel/undo/change_stack.h"
#include "tressel/undo/material_changes.h"
#include "tressel/works/works_converter_orv1.h"
#include "tressel/works/works_writer.h"
#include "tressel/works/works_xml_reader_orv2.h"
#include "tressel/works/xml_element.h"

namespace tressel {

std::optional<QByteArray> readWholeFile(const QString& path, qint64 limit, WorksLoadFailure* failure) {
    const auto fail = [failure](WorksLoadFailure::Reason reason, const QString& detail) -> std::optional<QByteArray> {
        if (failure) *failure = WorksLoadFailure{reason, 0, detail};
        return std::nullopt;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return fail(WorksLoadFailure::Reason::unreadable, file.errorString());
    const qint64 size = file.size();
    const QString tooLarge = QStringLiteral("larger than %1 bytes").arg(limit);
    if (size > limit) return fail(WorksLoadFailure::Reason::tooLarge, tooLarge);
    // Room for the size the file has now and one byte more, which shows a file that grew
    // meanwhile: a read of the limit would reserve all of it, fresh from the system each time.
    QByteArray bytes = file.read(size + 1);
    // More than `size` bytes means the file grew, so reading goes on to one byte past the limit,
    // enough to prove it too large. With a limit of 100 and a size of 40, 41 bytes arrive first
    // and at most 60 more. The count cannot turn negative, because the first read brings at most
    // limit + 1 bytes.
    if (bytes.size() > size) bytes += file.read(limit + 1 - bytes.size());
    // A failed read just returns fewer bytes, so this check is what tells a broken read from a
    // short file.
    if (file.error() != QFileDevice::NoError) return fail(WorksLoadFailure::Reason::unreadable, file.errorString());
    if (bytes.size() > limit) return fail(WorksLoadFailure::Reason::tooLarge, tooLarge);
    return bytes;
}

WorksLoadFailure documentFailure(const QByteArray& bytes, const XmlParseError& error) {
    using Reason = WorksLoadFailure::Reason;
    const QString detail = QStringLiteral("line %1: %2").arg(error.line).arg(error.message);
    // An empty file is a project cut short before its first line, most likely.
    if (bytes.trimmed().isEmpty()) return {Reason::damaged, 1, QStringLiteral("empty file")};
    // These two reasons leave `line` at 0, so the line number goes into the detail; damage keeps
    // it in `line`, where reasonText picks it up.
    if (error.tooDeep) return {Reason::tooLarge, 0, detail};
    if (error.beforeRoot) return {Reason::notAProject, 0, detail};
    return {Reason::damaged, error.line, error.message};
}

WorksReader::WorksReader(ResourceModelPtr resource, EditProjectPtr project, std::function<void(double)> onProgress)
    : resource(std::move(resource)), project(std::move(project)), onProgress(std::move(onProgress)) {}

QCoro::Task<std::optional<WorksInfo>> WorksReader::read(QString path) {
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // The text from the last dot on, case included: "a.b.orv2" gives ".orv2", while "a.ORV2"
    // matches neither branch and is refused.
    const QString extension = dot >= 0 ? name.mid(dot) : QString();
    if (extension == QLatin1String(".orv2")) {
        auto loading = loadOrv2Works(path);
        auto info = co_await loading;
        co_return info;
    }
    if (extension == QLatin1String(".orv")) {
        auto loading = loadOrv1Works(path);
        auto info = co_await loading;
        co_return info;
    }
    failure = WorksLoadFailure{WorksLoadFailure::Reason::notAProject, 0, QStringLiteral("no project extension")};
    co_return std::nullopt;
}

namespace {

// What the worker hands back: either `root` or, when that is null, a filled `failure`. The shared
// pointer lets the result leave the future without copying the element tree.
struct ParsedFile {
    std::shared_ptr<XmlElement> root;
    WorksLoadFailure failure;
};

} // namespace

QCoro::Task<std::optional<WorksInfo>> WorksReader::loadOrv2Works(QString path) {
    failure.reset();
    // Reading and parsing touch no program object, so they run off the calling thread.
    auto parsing = QtConcurrent::run([path]() -> ParsedFile {
        ParsedFile parsed;
        const auto bytes = readWholeFile(path, kMaxFileSize, &parsed.failure);
        if (!bytes) return parsed;
        XmlParseError error;
        auto root = parseXml(*bytes, &error);
        if (!root) {
            parsed.failure = documentFailure(*bytes, error);
        } else if (root->name != QLatin1String("DorvEdit")) {
            parsed.failure = {WorksLoadFailure::Reason::notAProject, 0, QStringLiteral("document element ") + root->name};
        } else {
            parsed.root = std::make_shared<XmlElement>(std::move(*root));
        }
        return parsed;
    });
    const ParsedFile parsedFile = co_await parsing;
    const std::shared_ptr<XmlElement> parsed = parsedFile.root;
    if (!parsed) {
        failure = parsedFile.failure;
        co_return std::nullopt;
    }
    // The last refusal that leaves the open project as it was, so it has to stay ahead of the
    // clearing below.
    if (const std::int64_t length = WorksXmlReaderOrv2::projectLength(*parsed); length > kMaxProjectLength) {
        failure = WorksLoadFailure{WorksLoadFailure::Reason::tooLarge, 0,
                                   QString::fromLatin1("a project of %1 ms, longer than a day").arg(length)};
        co_return std::nullopt;
    }
    const std::shared_ptr<XmlElement> root = parsed;

    ChangeStack& stack = ChangeStack::instance();
    stack.addGroup(project->clear());
    stack.addGroup(project->clearTrack());
    if (resource) {
        ChangeList removals;
        for (auto& record : resource->clear()) removals.push_back(record);
        stack.addGroup(std::move(removals));
    }
    // Emptied already here, since the version check below can return before the second call;
    // otherwise undo could still reach the contents of the old project.
    stack.clearHistory();

    // Set only for an archived project, whose media paths are written relative to its own folder.
    // Whether it is set also decides the type in the final result.
    std::optional<QString> archiveDir;
    if (root->attribute(QString::fromLatin1("Archived")) == QString::fromLatin1("1")) {
        archiveDir = QFileInfo(path).absolutePath();
    }
    if (const auto version = root->attribute(QString::fromLatin1("Version")); version != QString::fromLatin1("1.0.0")) {
        const QVersionNumber number = QVersionNumber::fromString(version.value_or(QString()));
        // Versions compare number by number: "1.0.10" is newer than 1.0.0, while "0.9", a missing
        // attribute or text without a number counts as unknown. Either way the caller gets a
        // WorksInfo and not an empty result, and the project has already been emptied.
        const bool newer = !number.isNull() && number > QVersionNumber(1, 0, 0);
        failure = WorksLoadFailure{newer ? WorksLoadFailure::Reason::newerVersion : WorksLoadFailure::Reason::unknownVersion,
                                   0, QStringLiteral("version \"%1\"").arg(version.value_or(QString()))};
        co_return WorksInfo{WorksType::versionIsUnsupported, QString(), {}};
    }

    WorksXmlReaderOptions options;
    options.resource = resource;
    options.archiveDir = archiveDir;
    options.onProgress = onProgress;
    WorksXmlReaderOrv2 reader(project, std::move(options));
    auto reading = reader.read(*root);
    ChangeList records = co_await reading;
    stack.addGroup(std::move(records));
    stack.clearHistory();
    co_return WorksInfo{archiveDir ? WorksType::archive : WorksType::local, path, reader.missingFiles};
}

QByteArray WorksReader::convertOrv1(const QByteArray& bytes) { return WorksConverterOrv1::convertText(bytes); }

QString WorksReader::orv2TargetFor(const QString& orvPath) {
    const QFileInfo info(orvPath);
    const QDir folder = info.absoluteDir();
    // Cuts only the last extension, so "a.b.orv" gives "a.b.orv2", then "a.b (1).orv2" if that
    // exists, then "a.b (2).orv2".
    const QString stem = info.completeBaseName();
    QString target = folder.filePath(stem + QString::fromLatin1(".orv2"));
    for (int n = 1; QFileInfo::exists(target); ++n) {
        target = folder.filePath(stem + QString::fromLatin1(" (") + QString::number(n) + QString::fromLatin1(").orv2"));
    }
    return target;
}

QCoro::Task<std::optional<WorksInfo>> WorksReader::loadOrv1Works(QString path) {
    failure.reset();
    struct Converted {
        QByteArray text;
        WorksLoadFailure failure;
    };
    auto converting = QtConcurrent::run([path]() -> Converted {
        Converted converted;
        const auto bytes = readWholeFile(path, kMaxFileSize, &converted.failure);
        if (!bytes) return converted;
        converted.text = convertOrv1(*bytes);
        // An empty text says only that the conversion failed, so the original is parsed again to
        // find the reason: if it parses, it is well-formed but no older project; otherwise the
        // parser's error tells where it broke.
        if (converted.text.isEmpty()) {
            XmlParseError error;
            converted.failure = parseXml(*bytes, &error)
                                    ? WorksLoadFailure{WorksLoadFailure::Reason::notAProject, 0,
                                                       QStringLiteral("no project of the older format")}
                                    : documentFailure(*bytes, error);
        }
        return converted;
    });
    const Converted converted = co_await converting;
    const QByteArray text = converted.text;
    // A failed conversion leaves nothing beside the old file.
    if (text.isEmpty()) {
        failure = converted.failure;
        co_return std::nullopt;
    }
    const QString target = orv2TargetFor(path);
    // A failed write leaves this task as a WorksWriteError exception and does not set `failure`.
    auto written = WorksWriter::writeFileAtomically(target, text);
    co_await written;
    auto loading = loadOrv2Works(target);
    auto info = co_await loading;
    co_return info;
}

} // namespace tressel
