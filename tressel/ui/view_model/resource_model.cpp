/*
 * Turns import, subtitle and removal requests into undo records and fills the sticker list from
 * disk. The folder walk and the decoding of each sticker run on worker threads through
 * QtConcurrent and hand back plain values, which the awaiting coroutine then puts into the model.
 * create() starts that scan detached, and since the scan does not keep the model alive, it tests a
 * QPointer after each wait. The material operations hold a shared_ptr instead, so the model
 * outlives both them and the records they return.
 */
#include "tressel/ui/view_model/resource_model.h"

#include <QCoro/QCoroFuture>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QtConcurrent>
#include <algorithm>
#include <cmath>

#include "tressel/embeded_plugin/logger.h"
#include "tressel/runtime/task_helpers.h"
#include "tressel/ui/view_model/edit_gif_slice.h"
#include "tressel/ui/view_model/edit_material_reader.h"
#include "tressel/ui/view_model/language_provider.h"
#include "tressel/ui/widget/track/audio_waveforms/extract_wav_singleton.h"
#include "tressel/undo/material_changes.h"

namespace tressel {

namespace {

// What reading one sticker file found; the values gathered before a failure stay.
struct StickerScan {
    std::int64_t duration = 0;
    int width = 0;
    int height = 0;
    QString error;
};

// Runs on a worker thread, so it takes plain values and touches no model. A std::exception ends up
// in `error` while the fields already set stay: a GIF whose preview cannot be saved still returns
// its size and length, because those are filled in before the preview is tried.
StickerScan scanSticker(const QString& path, const QString& cachePath, bool cached) {
    StickerScan scan;
    try {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error(file.errorString().toStdString());
        if (stickerKindOf(path) == StickerKind::gif) {
            // Only the frame of the preview is decoded, however long the animation.
            GifFrameSource source(path);
            const auto& layout = source.layout();
            if (!layout) throw std::runtime_error("not a readable GIF");
            scan.width = layout->size.width();
            scan.height = layout->size.height();
            scan.duration = layout->lengthMs;
            if (!cached) {
                // The preview is taken from the middle of the animation: a length of 3000 ms asks
                // for the frame at 1500 ms.
                const QImage preview = source.frame(EditGifSlice::frameIndexOf(layout->durationsMs, scan.duration / 2));
                if (preview.isNull()) throw std::runtime_error("the GIF's frames do not decode");
                if (!preview.save(cachePath, "PNG")) throw std::runtime_error("cannot write the preview");
            }
        } else {
            const QByteArray bytes = file.readAll();
            const LottieComposition composition = EditMaterialReader::parseLottie(bytes);
            scan.duration = EditMaterialReader::lottieDurationMs(composition);
            const QSize size = EditMaterialReader::lottieSize(composition);
            scan.width = size.width();
            scan.height = size.height();
            if (!cached) {
                // An empty result is not an error: the sticker keeps its size and duration, and no
                // preview file is written.
                if (auto preview = EditMaterialReader::parseSVG(composition, scan.duration / 2)) {
                    if (!preview->save(cachePath, "PNG")) throw std::runtime_error("cannot write the preview");
                }
            }
        }
    } catch (const std::exception& e) {
        scan.error = QString::fromUtf8(e.what());
    }
    return scan;
}

// Calls itself for each sub-folder and returns entries in whatever order the file system lists
// them. Hidden files and folders are included. The extensions passed in must be lower case with
// their dot, since the file's own extension is lowered before the comparison.
QStringList findFiles(const QString& folder, const QStringList& extensions) {
    QStringList found;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
        if (entry.isDir()) {
            found += findFiles(entry.filePath(), extensions);
        } else if (entry.isFile() && extensions.contains(lowerExtension(entry.fileName()))) {
            found.append(entry.filePath());
        }
    }
    return found;
}

// Highest index first, so that removing one by one in this order leaves the indexes still to come
// valid: with records for 1 and 3, taking out 1 first would move the other item to 2. Records with
// equal indexes keep their relative order.
template <typename Record>
void byDescendingIndex(std::vector<std::shared_ptr<Record>>& records) {
    std::stable_sort(records.begin(), records.end(),
                     [](const auto& a, const auto& b) { return a->index() > b->index(); });
}

} // namespace

std::shared_ptr<ResourceModel> ResourceModel::create() {
    auto model = std::make_shared<ResourceModel>(Token{});
    // The lambda captures a QPointer and not the shared_ptr, so a running scan never extends the
    // model's life.
    detach([model = QPointer<ResourceModel>(model.get())]() -> QCoro::Task<> {
        if (model) {
            auto scanning = model->readLocalSticker();
            co_await scanning;
        }
    }, "sticker scan");
    return model;
}

// Public because make_shared has to reach it, but its parameter is the private Token, which steers
// callers to create(). The records need shared_from_this(), which works only on a model owned by a
// shared_ptr.
ResourceModel::ResourceModel(Token) {}

ResourceModel::~ResourceModel() = default;

QList<EditMaterialDataPtr> ResourceModel::materialList() const {
    // Without a filter the returned QList shares its data with `materials` until either is
    // modified, so this path copies no elements.
    if (_filter == EditMaterialType::none) return materials;
    QList<EditMaterialDataPtr> shown;
    for (const auto& material : materials) {
        if (material->type == _filter) shown.append(material);
    }
    return shown;
}

void ResourceModel::setFilter(EditMaterialType filter) {
    _filter = filter;
    notifyListeners();
}

QCoro::Task<std::vector<std::shared_ptr<AddMaterialChange>>> ResourceModel::addMaterial(QStringList paths) {
    // Keeps the model alive across the waits below; each record then gets its own reference.
    auto self = shared_from_this();
    std::vector<std::shared_ptr<AddMaterialChange>> records;
    for (const QString& path : paths) {
        EditMaterialDataPtr material;
        try {
            auto reading = EditMaterialReader::read(path);
            material = co_await reading;
        } catch (const std::exception& e) {
            // One unreadable file must not lose the others of the same import.
            const QString message = QString::fromUtf8("material import failed: ") + QString::fromUtf8(e.what()) +
                                    QString::fromUtf8(", ") + path;
            qWarning().noquote() << message;
            Logger::loge(message);
            continue;
        }
        // A null result is passed over without a log entry, unlike a read that throws.
        if (!material) continue;
        // A picture that does not decode would be a cell that no drop can ever place.
        if (auto* image = dynamic_cast<const EditImageData*>(material.get()); image && !image->image) {
            const QString message = QString::fromUtf8("material import failed: the picture does not decode, ") + path;
            qWarning().noquote() << message;
            Logger::loge(message);
            continue;
        }
        const EditMaterialData& made = *material;
        // typeid matches EditMediaData exactly, so a class derived from it queues no WAV
        // conversion, which a dynamic_cast would let through.
        if (typeid(made) == typeid(EditMediaData)) {
            ExtractWavSingleton& wav = ExtractWavSingleton::instance();
            // The path goes into the queue before _processQueue is called. The conversion is not
            // awaited, and it is queued even if the record returned for this path is never run.
            wav.queue.append(path);
            detach([&wav] { return wav._processQueue(); }, "wav conversion");
        }
        records.push_back(std::make_shared<AddMaterialChange>(self, material));
    }
    co_return records;
}

QCoro::Task<std::shared_ptr<AddMaterialChange>> ResourceModel::addSubtitle(std::optional<QString> name,
                                                                            std::optional<QString> fontFamily,
                                                                            QColor color, bool bold, bool italic,
                                                                            double fontSize, bool underline,
                                                                            bool strikeOut) {
    const QString label = LanguageProvider::getSubtitleLabel();
    QString text;
    if (name) {
        text = *name;
    } else {
        // With the counter at 3 the text ends in "-3" and the next unnamed subtitle gets "-4". A
        // given name leaves the counter alone. The number is used up here, even when the record is
        // never run.
        text = label + QString::fromUtf8("-") + QString::number(subtitleCounter);
        ++subtitleCounter;
    }
    auto subtitle = std::make_shared<SubtitleData>(text);
    subtitle->fontFamily = fontFamily.value_or(QString());
    subtitle->fontSize = fontSize;
    subtitle->color = color;
    subtitle->bold = bold;
    subtitle->italic = italic;
    subtitle->underline = underline;
    subtitle->strikeOut = strikeOut;
    co_return std::make_shared<AddMaterialChange>(shared_from_this(), subtitle);
}

std::vector<std::shared_ptr<RemoveMaterialChange>>
ResourceModel::removeMaterials(const QList<EditMaterialDataPtr>& list) const {
    // The records take a model they can change, while this method is const because it only builds
    // them.
    auto self = std::const_pointer_cast<ResourceModel>(shared_from_this());
    const QList<EditMaterialDataPtr> shown = materialList();
    std::vector<std::shared_ptr<RemoveMaterialChange>> records;
    for (const auto& material : list) {
        // Materials hidden by the current filter are skipped silently, even when the caller lists
        // them.
        if (shown.contains(material)) records.push_back(std::make_shared<RemoveMaterialChange>(self, material));
    }
    byDescendingIndex(records);
    return records;
}

// Reads `materials` directly and so ignores the filter, unlike removeMaterials.
std::vector<std::shared_ptr<RemoveMaterialChange>> ResourceModel::clear() const {
    auto self = std::const_pointer_cast<ResourceModel>(shared_from_this());
    std::vector<std::shared_ptr<RemoveMaterialChange>> records;
    for (const auto& material : materials) records.push_back(std::make_shared<RemoveMaterialChange>(self, material));
    byDescendingIndex(records);
    return records;
}

QString ResourceModel::stickerFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QString::fromUtf8("/gif");
}

QCoro::Task<QStringList> ResourceModel::_findFilesByExtensions(QString folder, QStringList extensions) {
    // Awaited through a local: GCC 12 destroys the captures of a lambda that is a temporary of a
    // co_await expression twice.
    QFuture<QStringList> finding = QtConcurrent::run([folder, extensions] {
        // Also covers a path that names a file; either way the caller gets an empty list and no
        // error.
        if (!QFileInfo(folder).isDir()) return QStringList();
        return findFiles(folder, extensions);
    });
    QStringList found = co_await finding;
    co_return found;
}

QCoro::Task<> ResourceModel::readLocalSticker() {
    // The model can be destroyed while this coroutine is suspended, which would leave `this`
    // dangling. Any wait added here needs the same test of `self` before a member is touched.
    QPointer<ResourceModel> self(this);
    _scanning = true;
    QStringList extensions;
    extensions << QString::fromUtf8(".gif") << QString::fromUtf8(".json");
    auto finding = _findFilesByExtensions(stickerFolder(), extensions);
    const QStringList files = co_await finding;
    if (!self) co_return;
    QList<StickerDataPtr> result;
    for (const QString& path : files) {
        // Only what a project reads back as a sticker is listed: "STAR.GIF" could be added but
        // not opened again.
        if (!stickerKindOf(path)) continue;
        const QFileInfo info(path);
        // Cuts at the last dot only: "/s/sun.v2.gif" gives the name "sun.v2" and the preview
        // "/s/sun.v2_cache.png". The preview's ".png" ending keeps it out of later scans.
        const qsizetype dot = info.fileName().lastIndexOf(QLatin1Char('.'));
        const QString name = dot > 0 ? info.fileName().left(dot) : info.fileName();
        const QString cachePath = info.path() + QString::fromUtf8("/") + name + QString::fromUtf8("_cache.png");
        // Only existence is tested, so a preview already on disk is kept as it is and the worker
        // skips drawing one.
        const bool cached = QFileInfo::exists(cachePath);
        QFuture<StickerScan> scanning =
            QtConcurrent::run([path, cachePath, cached] { return scanSticker(path, cachePath, cached); });
        // Files are scanned one after another, so stickers appear in the order the folder walk
        // found them.
        const StickerScan scan = co_await scanning;
        if (!self) co_return;
        if (!scan.error.isEmpty()) {
            Logger::loge(QString::fromUtf8("gif 解析失败: ") + scan.error + QString::fromUtf8(", ") + path);
        }
        // These values decide the listing, not `error`: a file that could not be read leaves zeros
        // and is dropped, while one that failed only at its preview is logged and still listed.
        if (scan.duration != 0 && scan.width != 0 && scan.height != 0) {
            result.append(std::make_shared<StickerData>(name, path, cachePath, scan.duration, scan.width, scan.height));
            _stickers = result;
            notifyListeners();
        }
    }
    // Needed when no file was accepted, as the list of an earlier scan would otherwise remain. The
    // flag is cleared before notifying, so listeners already see isScanning() as false.
    _stickers = result;
    _scanning = false;
    notifyListeners();
}

} // namespace tressel
