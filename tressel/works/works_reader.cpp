#include "tressel/works/works_reader.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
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

std::optional<QByteArray> readWholeFile(const QString& path, qint64 limit) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const qint64 size = file.size();
    if (size > limit) return std::nullopt;
    // Room for the size the file has now and one byte more, which shows a file that grew
    // meanwhile: a read of the limit would reserve all of it, fresh from the system each time.
    QByteArray bytes = file.read(size + 1);
    if (bytes.size() > size) bytes += file.read(limit + 1 - bytes.size());
    if (bytes.size() > limit || file.error() != QFileDevice::NoError) return std::nullopt;
    return bytes;
}

WorksReader::WorksReader(ResourceModelPtr resource, EditProjectPtr project, std::function<void(double)> onProgress)
    : resource(std::move(resource)), project(std::move(project)), onProgress(std::move(onProgress)) {}

QCoro::Task<std::optional<WorksInfo>> WorksReader::read(QString path) {
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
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
    co_return std::nullopt;
}

QCoro::Task<std::optional<WorksInfo>> WorksReader::loadOrv2Works(QString path) {
    // Reading and parsing touch no program object, so they run off the calling thread.
    auto parsing = QtConcurrent::run([path]() -> std::shared_ptr<XmlElement> {
        const auto bytes = readWholeFile(path, kMaxFileSize);
        if (!bytes) return nullptr;
        auto root = parseXml(*bytes);
        if (!root || root->name != QLatin1String("DorvEdit")) return nullptr;
        return std::make_shared<XmlElement>(std::move(*root));
    });
    const std::shared_ptr<XmlElement> parsed = co_await parsing;
    if (!parsed) co_return std::nullopt;
    if (const std::int64_t length = WorksXmlReaderOrv2::projectLength(*parsed); length > kMaxProjectLength) {
        Logger::loge(QString::fromLatin1("refused a project of %1 ms, longer than a day: %2").arg(length).arg(path));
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
    stack.clearHistory();

    std::optional<QString> archiveDir;
    if (root->attribute(QString::fromLatin1("Archived")) == QString::fromLatin1("1")) {
        archiveDir = QFileInfo(path).absolutePath();
    }
    if (root->attribute(QString::fromLatin1("Version")) != QString::fromLatin1("1.0.0")) {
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
    const QString stem = info.completeBaseName();
    QString target = folder.filePath(stem + QString::fromLatin1(".orv2"));
    for (int n = 1; QFileInfo::exists(target); ++n) {
        target = folder.filePath(stem + QString::fromLatin1(" (") + QString::number(n) + QString::fromLatin1(").orv2"));
    }
    return target;
}

QCoro::Task<std::optional<WorksInfo>> WorksReader::loadOrv1Works(QString path) {
    auto converting = QtConcurrent::run([path]() -> QByteArray {
        const auto bytes = readWholeFile(path, kMaxFileSize);
        return bytes ? convertOrv1(*bytes) : QByteArray();
    });
    const QByteArray text = co_await converting;
    // A failed conversion leaves nothing beside the old file.
    if (text.isEmpty()) co_return std::nullopt;
    const QString target = orv2TargetFor(path);
    auto written = WorksWriter::writeFileAtomically(target, text);
    co_await written;
    auto loading = loadOrv2Works(target);
    auto info = co_await loading;
    co_return info;
}

} // namespace tressel
