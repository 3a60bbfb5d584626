/*
 * Turns the open project and its materials into the XML of a project file and puts that on disk,
 * alone or as an archive with copies of the media. _buildDocument writes the scene size, the
 * materials and then the timeline, with the transitions last because they refer to slice uuids
 * that writing the slices may create. For an archive, media paths also go through
 * _copyArchiveFile, which picks a name in the resource folder and records the pair in
 * `archiveFiles`; the copying itself starts only after the document is written. Building runs on
 * the calling thread, file writes and copies on workers.
 */
#include "tressel/works/works_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtConcurrent>
#include <QCoro/QCoroFuture>
#include <algorithm>
#include <stdexcept>

#include "tressel/embeded_plugin/logger.h"
#include "tressel/ui/view_model/edit_audio_slice.h"
#include "tressel/ui/view_model/edit_gif_slice.h"
#include "tressel/ui/view_model/edit_image_slice.h"
#include "tressel/ui/view_model/edit_text_slice.h"
#include "tressel/ui/view_model/edit_video_slice.h"
#include "tressel/works/works_def.h"

namespace tressel {

namespace {

const QString kResource = QStringLiteral("resource");

QString boolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }
QString num(std::int64_t value) { return QString::number(value); }

QString lastComponent(const QString& path) { return pathFileName(path); }

// Pictures and stickers keep a name only when the user gave them one: the reader gives an
// unnamed one its file name without extension, and a picture placed on the timeline is first
// called by its whole file name. Leaving those out keeps the bytes of every file without a
// renamed picture or sticker as they always were.
void appendGivenName(XmlCompactWriter& xml, const QString& name, const QString& path, bool fileNameIsDefault) {
    // For "a/cat.png" the name "cat" is left out for both kinds; "cat.png" is left out for a
    // picture but written for a sticker, whose default is not the whole file name.
    if (name.isEmpty() || name == pathStem(path) || (fileNameIsDefault && name == pathFileName(path))) return;
    xml.addTextElement(QStringLiteral("name"), name);
}

// Gives a path one spelling with forward slashes, so that "m\a.png" and "m/a.png" become the same
// key in `archiveFiles` and the folder test in _copyArchiveFile works for both.
QString unified(const QString& path) {
    QString out = path;
    out.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return out;
}

// Whether two files hold the same bytes; compared in blocks so large media never sit in memory.
bool sameContent(const QString& a, const QString& b) {
    QFile fa(a), fb(b);
    // Differing sizes settle the question without opening either file. A file that cannot be
    // opened counts as different, so its name is not reused.
    if (fa.size() != fb.size()) return false;
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly)) return false;
    constexpr qint64 kBlock = 1 << 20;
    while (!fa.atEnd()) {
        const QByteArray ba = fa.read(kBlock);
        const QByteArray bb = fb.read(kBlock);
        if (ba != bb) return false;
        // Stops the loop when a read returns nothing although the end is not reported, as after a
        // read error.
        if (ba.isEmpty()) break;
    }
    return fb.atEnd();
}

// Writes nothing for a slice without a scene item, so the three elements appear together or not at
// all.
void appendItemGeometry(XmlCompactWriter& xml, const EditSlice& slice) {
    const quelm::GsItem* gsItem = slice.gsItem();
    if (!gsItem) return;
    const QPointF pos = gsItem->pos();
    const QSizeF size = gsItem->size();
    xml.addTextElement(QStringLiteral("previewRect"), rectToString(pos.x(), pos.y(), size.width(), size.height()));
    xml.addTextElement(QStringLiteral("roration"), rotationToString(gsItem->rotation()));
    xml.addTextElement(QStringLiteral("stretch"), gsItem->isKeepAspect() ? QStringLiteral("1") : QStringLiteral("0"));
}

void appendClipAndSize(XmlCompactWriter& xml, const EditGraphicsSlice& slice) {
    const CropRect& crop = slice.cropRect();
    // The file holds the crop as corner and size, not as edges: left 10 and right 110 become x 10
    // and width 100.
    xml.addTextElement(QStringLiteral("clipRect"), rectToString(crop.left, crop.top, crop.width(), crop.height()));
    const QSizeF origin = slice.originSize();
    xml.addTextElement(QStringLiteral("originalSize"), sizeToString(origin.width(), origin.height()));
}

// `transparent` is a parameter because its source differs: videos, pictures and stickers pass
// translucent(), text passes its textAlpha.
void appendAdjustments(XmlCompactWriter& xml, const EditGraphicsSlice& slice, std::int64_t transparent) {
    xml.addTextElement(QStringLiteral("transparent"), num(transparent));
    xml.addTextElement(QStringLiteral("z"), num(slice.z()));
    xml.addTextElement(QStringLiteral("contrast"), num(slice.contrast()));
    xml.addTextElement(QStringLiteral("bright"), num(slice.brightness()));
    xml.addTextElement(QStringLiteral("highlight"), num(slice.highlight()));
    xml.addTextElement(QStringLiteral("hue"), num(slice.hue()));
    xml.addTextElement(QStringLiteral("temperature"), num(slice.temperature()));
    xml.addTextElement(QStringLiteral("saturation"), num(slice.saturation()));
}

// The project counts in milliseconds, the file in frames of the 30-per-second grid: a start of
// 2000 ms and a duration of 500 ms become 60 and 15.
void appendTimes(XmlCompactWriter& xml, const EditSlice& slice) {
    xml.addTextElement(QStringLiteral("start"), num(msToFrames(slice.start())));
    xml.addTextElement(QStringLiteral("duration"), num(msToFrames(slice.duration())));
}

// Gives a slice without a uuid a new one and stores it in the slice, so a save can change the
// project. The stored value is what _buildTrans writes later as the end of a transition, and what
// the next save writes again.
const QString& ensureUuid(EditSlice& slice) {
    if (slice.uuid().isEmpty()) slice.setUuid(newBracedUuid());
    return slice.uuid();
}

} // namespace

// The codes are values of the file format, independent of the order of the enumerators; changing
// one changes the meaning of files already written. 0 stands for a type without a code.
int trackTypeCode(EditTrackType type) {
    switch (type) {
    case EditTrackType::image: return 1;
    case EditTrackType::video: return 2;
    case EditTrackType::audio: return 4;
    case EditTrackType::text: return 8;
    case EditTrackType::music: return 16;
    case EditTrackType::unknow: break;
    }
    return 0;
}

int sliceTypeCode(EditSliceType type) { return trackTypeCode(trackTypeOf(type)); }

// 0 makes _buildResource leave the material out, with a line in the log.
int materialTypeCode(EditMaterialType type) {
    switch (type) {
    case EditMaterialType::image: return 1;
    case EditMaterialType::video: return 2;
    case EditMaterialType::audio: return 4;
    case EditMaterialType::subtitle: return 8;
    case EditMaterialType::music: return 16;
    case EditMaterialType::none: break;
    }
    return 0;
}

QString ArchiveFiles::target(const QString& source) const {
    const auto it = _index.constFind(source);
    return it == _index.constEnd() ? QString() : _entries[*it].second;
}

void ArchiveFiles::insert(const QString& source, const QString& target) {
    // The index is taken before the entry is appended, when size() is the position it will get:
    // the first pair gets 0. Inserting a source twice would keep both pairs and point the index at
    // the later one, so _copyArchiveFile asks contains() first.
    _index.insert(source, _entries.size());
    _entries.emplace_back(source, target);
    _targets.insert(target);
}

WorksWriter::WorksWriter(EditProjectPtr project, ResourceModelPtr resource, std::function<void(double)> onProgress)
    : project(std::move(project)), resource(std::move(resource)), onProgress(std::move(onProgress)) {}

QByteArray WorksWriter::writeToBytes() { return _buildDocument(std::nullopt); }

QString WorksWriter::writeToString() { return QString::fromUtf8(writeToBytes()); }

// Temporaries are kept out of co_await expressions: this compiler mishandles their lifetime.
QCoro::Task<> WorksWriter::write(QString path) {
    // The bytes are finished before the first co_await, so edits made while the disk is busy do
    // not reach this file.
    const QByteArray bytes = _buildDocument(std::nullopt);
    auto task = writeFileAtomically(path, bytes);
    co_await task;
}

QCoro::Task<> WorksWriter::archive(QString path) {
    const QString folder = QFileInfo(path).absolutePath();
    const QString resourceFolder = QDir(folder).filePath(kResource);
    if (!QFileInfo(folder).isDir()) throw std::runtime_error(std::string("archive folder does not exist: ") + folder.toStdString());
    // mkdir creates a single level, so the folder of the project must already exist. A resource
    // folder left by an earlier archive is used again.
    if (!QFileInfo(resourceFolder).isDir() && !QDir(folder).mkdir(kResource)) {
        throw std::runtime_error(std::string("cannot create ") + resourceFolder.toStdString());
    }
    // Building the document also fills `archiveFiles`, so it must come before the entries are read
    // below.
    const QByteArray bytes = _buildDocument(unified(resourceFolder));
    auto written = writeFileAtomically(path, bytes);
    co_await written;
    if (onProgress) onProgress(0.3);

    const auto entries = archiveFiles.entries();
    const std::size_t n = entries.size();
    for (std::size_t k = 1; k <= n; ++k) {
        // Copies take the range from 0.3 up: with two files the calls give 0.65 and 0.99, since
        // the second would be 1.0 and is capped. Each call comes before its copy, so the end of
        // the work is told by the task completing, not by the progress.
        if (onProgress) onProgress(std::min(0.3 + 0.7 * double(k) / double(n), 0.99));
        const QString source = entries[k - 1].first;
        const QString target = entries[k - 1].second;
        // A missing source is skipped and the archive goes on without it. A target already there
        // when its name was chosen held the same bytes, and QFile::copy would fail on it, as it
        // does not overwrite.
        if (!QFileInfo::exists(source) || QFileInfo::exists(target)) continue;
        auto copy = QtConcurrent::run([source, target] { return QFile::copy(source, target); });
        const bool copied = co_await copy;
        if (!copied) throw std::runtime_error(std::string("cannot copy ") + source.toStdString() + " to " + target.toStdString());
    }
}

// QSaveFile writes to a temporary file and commit() puts it in place of the old one, so a failed
// write leaves the previous file whole. The worker returns its error as text, empty for success,
// and the task turns that into the exception the awaiting code sees.
QCoro::Task<> WorksWriter::writeFileAtomically(QString path, QByteArray bytes) {
    auto done = QtConcurrent::run([path, bytes]() -> QString {
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly)) return file.errorString();
        if (file.write(bytes) != bytes.size()) {
            // Taken before cancelWriting(), which may set an error text of its own.
            const QString message = file.errorString();
            file.cancelWriting();
            return message.isEmpty() ? QStringLiteral("short write") : message;
        }
        if (!file.commit()) return file.errorString();
        return {};
    });
    const QString error = co_await done;
    if (!error.isEmpty()) throw WorksWriteError(path, error);
}

// The base is initialised before the members, so its text is built from both strings before they
// are moved from.
WorksWriteError::WorksWriteError(QString file, QString why)
    : std::runtime_error("cannot write " + file.toStdString() + ": " + why.toStdString()), path(std::move(file)),
      reason(std::move(why)) {}

// Returns the path to write in the document, relative to the project's folder and with
// backslashes, such as "resource\clip.mp4", and records which file to copy where; it copies
// nothing itself. Asking again for the same source gives the same answer, so a material and the
// slices that use its file share one copy.
QString WorksWriter::_copyArchiveFile(const QString& path, const QString& resourceFolder) {
    const QString source = unified(path);
    const QString folder = unified(resourceFolder);
    const QString folderName = lastComponent(folder);
    // A file inside the resource folder is already in place: "p/resource/sub/a.png" becomes
    // "resource\sub\a.png" and gets no entry, so it is not copied. The added slash keeps a
    // neighbour such as "resource2" from matching.
    if (source.startsWith(folder + QLatin1Char('/'))) {
        QString rest = source.mid(folder.size() + 1);
        rest.replace(QLatin1Char('/'), QLatin1Char('\\'));
        return folderName + QLatin1Char('\\') + rest;
    }
    if (archiveFiles.contains(source)) return folderName + QLatin1Char('\\') + lastComponent(archiveFiles.target(source));

    const QString fileName = lastComponent(source);
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // A dot at position 0 starts no extension, so ".png" is all base, while "a.b.mp4" splits into
    // "a.b" and ".mp4".
    const QString base = dot > 0 ? fileName.left(dot) : fileName;
    const QString extension = dot > 0 ? fileName.mid(dot) : QString();
    const bool sourceExists = QFileInfo(source).isFile();
    QString name = fileName;
    for (int n = 1;; ++n) {
        const QString target = folder + QLatin1Char('/') + name;
        // Names given out in this run may not be on disk yet, so they are checked apart from it.
        // With an empty folder, three different sources called clip.mp4 become clip.mp4, clip1.mp4
        // and clip2.mp4.
        if (!archiveFiles.hasTarget(target)) {
            const QFileInfo present(target);
            // A file left by an earlier archive is this material only when it holds the same bytes.
            if (!present.exists() || (sourceExists && present.isFile() && sameContent(source, target))) {
                archiveFiles.insert(source, target);
                return folderName + QLatin1Char('\\') + name;
            }
        }
        name = base + QString::number(n) + extension;
    }
}

QString WorksWriter::_path(const QString& path, const std::optional<QString>& resourceFolder) {
    return resourceFolder ? _copyArchiveFile(path, *resourceFolder) : path;
}

QByteArray WorksWriter::_buildDocument(const std::optional<QString>& resourceFolder) {
    XmlCompactWriter xml;
    {
        // The inner block ends the root's scope, and with it the element, before take() collects
        // the text.
        XmlCompactWriter::Scope root(xml, QStringLiteral("DorvEdit"));
        xml.setAttribute(QStringLiteral("Version"), QStringLiteral("1.0.0"));
        if (resourceFolder) xml.setAttribute(QStringLiteral("Archived"), QStringLiteral("1"));
        _buildRender(xml);
        _buildResource(xml, resourceFolder);
        _buildTimeLine(xml, resourceFolder);
    }
    return xml.take();
}

void WorksWriter::_buildRender(XmlCompactWriter& xml) {
    XmlCompactWriter::Scope render(xml, QStringLiteral("Render"));
    XmlCompactWriter::Scope scene(xml, QStringLiteral("scene"));
    // QSizeF() is an invalid size, so a project without a scene writes -1 for both sides.
    const QSizeF size = project->gsScene() ? project->gsScene()->size() : QSizeF();
    xml.addTextElement(QStringLiteral("width"), num(roundHalfAway(size.width())));
    xml.addTextElement(QStringLiteral("height"), num(roundHalfAway(size.height())));
}

void WorksWriter::_buildResource(XmlCompactWriter& xml, const std::optional<QString>& resourceFolder) {
    XmlCompactWriter::Scope element(xml, QStringLiteral("Resource"));
    if (!resource) return;
    for (const EditMaterialDataPtr& material : resource->materials) {
        if (!material) continue;
        const int code = materialTypeCode(material->type);
        const auto* subtitle = dynamic_cast<const SubtitleData*>(material.get());
        // A subtitle file has no layout of its own in the file (code 8 is the template's).
        if (code == 0 || (material->type == EditMaterialType::subtitle && !subtitle)) {
            Logger::loge(QStringLiteral("save works: material left out, it has no form in the file: ") + material->path);
            continue;
        }
        XmlCompactWriter::Scope data(xml, QStringLiteral("MaterialData"));
        xml.addTextElement(QStringLiteral("uuid"), material->uuid);
        xml.addTextElement(QStringLiteral("type"), num(code));
        if (subtitle) {
            xml.addTextElement(QStringLiteral("name"), subtitle->path);
            xml.addTextElement(QStringLiteral("font"),
                               fontToString(subtitle->fontFamily, subtitle->fontSize, subtitle->bold, subtitle->italic,
                                            subtitle->underline, subtitle->strikeOut));
            xml.addTextElement(QStringLiteral("color"), colorToHexString(subtitle->color));
            continue;
        }
        const QString path = _path(material->path, resourceFolder);
        // Taken from the path as written, so in an archive a material whose copy is called
        // clip1.mp4 carries that name too.
        xml.addTextElement(QStringLiteral("name"), lastComponent(path));
        xml.addTextElement(QStringLiteral("draggable"), QStringLiteral("true"));
        xml.addTextElement(QStringLiteral("path"), path);
    }
}

void WorksWriter::_buildTimeLine(XmlCompactWriter& xml, const std::optional<QString>& resourceFolder) {
    XmlCompactWriter::Scope timeline(xml, QStringLiteral("Timeline"));
    // The order of these lists is the order of the tracks in the file. Rows start again for each
    // list, at -1 for its first track and 0 for its second.
    for (const EditTrackList* list :
         {&project->videoTracks, &project->imageTracks, &project->musicTracks, &project->audioTracks,
          &project->textTracks}) {
        for (std::size_t i = 0; i < list->size(); ++i) {
            _buildTrack(xml, *(*list)[i], int(i) - 1, resourceFolder);
        }
    }
    _buildTrans(xml);
}

void WorksWriter::_buildTrack(XmlCompactWriter& xml, const EditTrack& track, int row,
                              const std::optional<QString>& resourceFolder) {
    XmlCompactWriter::Scope classify(xml, QStringLiteral("classify"));
    xml.setAttribute(QStringLiteral("type"), num(trackTypeCode(track.type)));
    xml.setAttribute(QStringLiteral("row"), num(row));
    for (const EditSlicePtr& slice : track.slices) {
        if (slice) _buildSlice(xml, *slice, resourceFolder);
    }
}

void WorksWriter::_buildSlice(XmlCompactWriter& xml, EditSlice& slice, const std::optional<QString>& resourceFolder) {
    const QString type = num(sliceTypeCode(slice.type()));
    // The first cast that fits decides the form. Each branch opens its own sourceItem, so a slice
    // that matches none writes not even an empty element.
    if (auto* video = dynamic_cast<EditVideoSlice*>(&slice)) {
        XmlCompactWriter::Scope sourceItem(xml, QStringLiteral("sourceItem"));
        appendTimes(xml, slice);
        xml.addTextElement(QStringLiteral("offset"), num(msToFrames(video->offset())));
        xml.addTextElement(QStringLiteral("path"), _path(video->path(), resourceFolder));
        xml.addTextElement(QStringLiteral("name"), video->name());
        // The media duration is divided down to milliseconds: 2,500,000 becomes 2500 ms and then
        // 75 frames. Without media information the slice's own length is used.
        const std::int64_t fullMs = video->mediaInfo() ? video->mediaInfo()->duration / 1000 : video->duration();
        xml.addTextElement(QStringLiteral("originalduraion"), num(msToFrames(fullMs)));
        xml.addTextElement(QStringLiteral("volume"), num(video->volume()));
        xml.addTextElement(QStringLiteral("mute"), boolText(video->mute()));
        xml.addTextElement(QStringLiteral("uuid"), ensureUuid(slice));
        xml.addTextElement(QStringLiteral("type"), type);
        appendItemGeometry(xml, slice);
        appendClipAndSize(xml, *video);
        appendAdjustments(xml, *video, video->translucent());
        return;
    }
    if (auto* image = dynamic_cast<EditImageSlice*>(&slice)) {
        XmlCompactWriter::Scope sourceItem(xml, QStringLiteral("sourceItem"));
        appendTimes(xml, slice);
        xml.addTextElement(QStringLiteral("path"), _path(image->path(), resourceFolder));
        appendGivenName(xml, image->name(), image->path(), true);
        xml.addTextElement(QStringLiteral("uuid"), ensureUuid(slice));
        xml.addTextElement(QStringLiteral("type"), type);
        appendItemGeometry(xml, slice);
        appendClipAndSize(xml, *image);
        appendAdjustments(xml, *image, image->translucent());
        return;
    }
    if (auto* sticker = dynamic_cast<EditGifSlice*>(&slice)) {
        XmlCompactWriter::Scope sourceItem(xml, QStringLiteral("sourceItem"));
        appendTimes(xml, slice);
        xml.addTextElement(QStringLiteral("path"), _path(sticker->path(), resourceFolder));
        appendGivenName(xml, sticker->name(), sticker->path(), false);
        xml.addTextElement(QStringLiteral("offset"), num(msToFrames(sticker->offset())));
        xml.addTextElement(QStringLiteral("uuid"), ensureUuid(slice));
        xml.addTextElement(QStringLiteral("type"), type);
        appendItemGeometry(xml, slice);
        appendClipAndSize(xml, *sticker);
        appendAdjustments(xml, *sticker, sticker->translucent());
        return;
    }
    if (auto* audio = dynamic_cast<EditAudioSlice*>(&slice)) {
        XmlCompactWriter::Scope sourceItem(xml, QStringLiteral("sourceItem"));
        appendTimes(xml, slice);
        xml.addTextElement(QStringLiteral("path"), _path(audio->path(), resourceFolder));
        xml.addTextElement(QStringLiteral("name"), audio->name());
        xml.addTextElement(QStringLiteral("offset"), num(msToFrames(audio->offset())));
        xml.addTextElement(QStringLiteral("volume"), num(audio->volume()));
        xml.addTextElement(QStringLiteral("mute"), boolText(audio->mute()));
        xml.addTextElement(QStringLiteral("uuid"), ensureUuid(slice));
        xml.addTextElement(QStringLiteral("type"), type);
        return;
    }
    // Text writes no path and no crop, so it adds nothing to the files of an archive.
    if (auto* text = dynamic_cast<EditTextSlice*>(&slice)) {
        XmlCompactWriter::Scope sourceItem(xml, QStringLiteral("sourceItem"));
        appendTimes(xml, slice);
        xml.addTextElement(QStringLiteral("uuid"), ensureUuid(slice));
        xml.addTextElement(QStringLiteral("type"), type);
        appendItemGeometry(xml, slice);
        appendAdjustments(xml, *text, text->textAlpha);
        xml.addTextElement(QStringLiteral("font"), fontToString(text->fontFamily, text->fontSize, text->bold,
                                                                text->italic, text->underline, text->strikeout));
        xml.addTextElement(QStringLiteral("color"), colorToHexString(text->color));
        xml.addTextElement(QStringLiteral("backgroundcolor"), colorToHexString(text->defaultBackgroundColor));
        xml.addTextElement(QStringLiteral("backgroundtransparent"), num(text->defaultBackgroundAlpha));
        xml.addTextElement(QStringLiteral("borderwidth"), num(text->borderWidth));
        xml.addTextElement(QStringLiteral("bordercolor"), colorToHexString(text->borderColor));
        xml.addTextElement(QStringLiteral("outlinewidth"), num(text->outlineWidth));
        xml.addTextElement(QStringLiteral("outlinetransparent"), num(text->outlineAlpha));
        xml.addTextElement(QStringLiteral("outlinecolor"), colorToHexString(text->outlineColor));
        xml.addTextElement(QStringLiteral("border"), boolText(text->enableBorder));
        xml.addTextElement(QStringLiteral("outline"), boolText(text->enableOutline));
        xml.addTextElement(QStringLiteral("content"), text->contextText);
        xml.addTextElement(QStringLiteral("subtitle"), QStringLiteral("true"));
        return;
    }
    // Kinds the file has no form for are left out.
}

void WorksWriter::_buildTrans(XmlCompactWriter& xml) {
    XmlCompactWriter::Scope trans(xml, QStringLiteral("Trans"));
    for (const EditTransitionSlicePtr& transition : project->transitions) {
        if (!transition) continue;
        XmlCompactWriter::Scope transItem(xml, QStringLiteral("TransItem"));
        xml.addTextElement(QStringLiteral("startframe"), num(msToFrames(transition->start())));
        // The end is summed in milliseconds and converted once, so its parts are not rounded
        // separately.
        xml.addTextElement(QStringLiteral("endframe"), num(msToFrames(transition->start() + transition->dTime() +
                                                                         transition->duration())));
        xml.addTextElement(QStringLiteral("durationframe"), num(transition->duration()));
        xml.addTextElement(QStringLiteral("name"), transition->shader());
        xml.addTextElement(QStringLiteral("ratio"), QStringLiteral("5"));
        const EditSlicePtr left = transition->leftSlice();
        const EditSlicePtr right = transition->rightSlice();
        // A side without a slice still writes its element, but empty. A slice that sits on a track
        // has its uuid by now, because the tracks were written first.
        xml.addTextElement(QStringLiteral("fromUUid"), left ? left->uuid() : QString());
        xml.addTextElement(QStringLiteral("toUUid"), right ? right->uuid() : QString());
    }
}

} // namespace tressel
