/*
 * Turns the parsed element tree of a project document into an ordered list of change records. The
 * reader's entry point first sets the canvas size, then reads the materials, then the timeline,
 * and each stage leaves something the next one uses: loaded materials are kept by path for the
 * slices, and picture and video slices are kept by uuid for the transitions. Node readers share
 * one convention: an empty record means the item is dropped and reading goes on. A medium that is
 * absent or cannot be read is noted in missingFiles, yet its slice is still built from the values
 * in the document.
 */
#include "tressel/works/works_xml_reader_orv2.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "platform/dorv_host/picture_bound.h"
#include "tressel/embeded_plugin/logger.h"
#include "tressel/ui/view_model/edit_gif_slice.h"
#include "tressel/ui/view_model/edit_image_slice.h"
#include "tressel/ui/view_model/edit_material_reader.h"
#include "tressel/ui/view_model/edit_music_slice.h"
#include "tressel/ui/view_model/edit_record_slice.h"
#include "tressel/ui/view_model/edit_text_slice.h"
#include "tressel/ui/view_model/edit_video_slice.h"
#include "tressel/ui/view_model/sticker_data.h"
#include "tressel/undo/material_changes.h"
#include "tressel/undo/structure_changes.h"
#if __has_include("tressel/ui/view_model/edit_svg_slice.h")
#include "tressel/ui/view_model/edit_svg_slice.h"
// Defined only when the header exists. Without it the lottie branch of _readGifNode is left out,
// its slice stays null and a lottie sticker is dropped.
#define TRESSEL_HAS_SVG_SLICE 1
#endif

namespace tressel {

namespace {

// Element names, referring to the literal (QStringLiteral cannot be used inside coroutines with
// this compiler). Thousands of items each look up twenty of them: no copy is made.
template <std::size_t N>
QString tag(const char16_t (&name)[N]) {
    // The string points at the literal instead of copying it, which holds only because literals
    // live for the whole program; a local buffer would dangle. N counts the terminating zero, so
    // u"type" has N = 5 and gives a string of 4 characters.
    return QString::fromRawData(reinterpret_cast<const QChar*>(name), qsizetype(N - 1));
}

// One element's value as the node readers need it. An empty optional is "drop the item".
using Value = std::optional<std::int64_t>;

// Required integer: the child must exist and hold an integer.
Value readIntNode(const XmlElement& node, const QString& name) {
    // An absent child and a child that is no integer both end as nothing, so a caller that must
    // tell them apart uses readStrictInt.
    const auto text = node.childText(name);
    return text ? parseInteger(*text) : std::nullopt;
}

// Lenient integer: absent or not an integer gives the default.
std::int64_t readNullableInt(const XmlElement& node, const QString& name, std::int64_t fallback) {
    // The fallback also covers text that is present but malformed: a "bright" of "high" reads as 0
    // and the slice survives.
    return readIntNode(node, name).value_or(fallback);
}

// Strict optional integer: the default when absent, nothing when present and not an integer.
Value readStrictInt(const XmlElement& node, const QString& name, std::int64_t fallback) {
    // The two failures part here: a video without "z" gets -1, while a "z" of "top" gives nothing
    // and makes the caller drop the slice.
    const auto text = node.childText(name);
    if (!text) return fallback;
    return parseInteger(*text);
}

// Checked before a value is converted or negated. The range is symmetric, so the smallest 64-bit
// integer, which has no positive counterpart, never reaches the negation in signedFramesToMs.
bool isTime(std::int64_t frames) { return frames >= -kMaxFileTime && frames <= kMaxFileTime; }

// Frames as milliseconds, keeping the sign: the grid's remainder is non-negative, which would
// turn -1 frame into +66 ms, and a time before 0 must stay one so that it is refused.
std::int64_t signedFramesToMs(std::int64_t frames) { return frames < 0 ? -framesToMs(-frames) : framesToMs(frames); }

// A required time in frames, as milliseconds.
Value readTime(const XmlElement& node, const QString& name) {
    // A negative time within range is returned as a negative number, not as nothing; refusing it
    // is left to isSpan or to the caller.
    const Value frames = readIntNode(node, name);
    if (!frames || !isTime(*frames)) return std::nullopt;
    return signedFramesToMs(*frames);
}

// A lenient time in frames, as milliseconds.
std::int64_t readNullableTime(const XmlElement& node, const QString& name) {
    // Never makes the caller drop an item: a value that is absent, malformed or out of range
    // becomes 0.
    const Value frames = readIntNode(node, name);
    return frames && isTime(*frames) ? signedFramesToMs(*frames) : 0;
}

// An item that starts before the project or lasts no time cannot be selected or played: it is
// dropped like any other malformed item, with a log line.
bool isSpan(std::int64_t start, std::int64_t duration, const char* kind) {
    // Start 0 is allowed, duration 0 is not. An item starting at -40 ms and lasting 500 ms is
    // dropped whole; it is not trimmed to begin at 0.
    if (start >= 0 && duration > 0) return true;
    Logger::loge(QString::fromUtf8("dropped a %1 item starting at %2 ms and lasting %3 ms")
                     .arg(QString::fromUtf8(kind))
                     .arg(start)
                     .arg(duration));
    return false;
}

// An offset into a medium, in milliseconds; absent, not an integer or negative gives 0.
std::int64_t readOffset(const XmlElement& node) { return std::max<std::int64_t>(0, readNullableTime(node, tag(u"offset"))); }

// "mute": false when absent; when present exactly "true" or "false", else nothing.
std::optional<bool> readMute(const XmlElement& node) {
    // The comparison is exact and case-sensitive, so "True" or "1" gives nothing and the slice is
    // dropped, whereas a missing element simply means not muted.
    const auto text = node.childText(tag(u"mute"));
    if (!text) return false;
    if (*text == QLatin1String("true")) return true;
    if (*text == QLatin1String("false")) return false;
    return std::nullopt;
}

// Out-of-range values are pulled to the nearest bound instead of costing the item: a transparency
// of 300 becomes 255 and a volume of -5 becomes 0. The low bound must not exceed the high one.
std::int64_t clampTo(std::int64_t value, std::int64_t low, std::int64_t high) { return std::clamp(value, low, high); }

// The document holds whole degrees while the scene item takes radians: 90 becomes about 1.5708.
double degreesToRadians(std::int64_t degrees) { return double(degrees) * std::numbers::pi / 180.0; }

// An absent rectangle and one that does not parse look the same to the caller. Whether that drops
// the slice is decided by each node reader.
std::optional<FileRect> childRect(const XmlElement& node, const QString& name) {
    const auto text = node.childText(name);
    return text ? WorksXmlReaderOrv2::_readRect(*text) : std::nullopt;
}

// The graphics values every visual kind but text reads the same way.
struct GraphicsValues {
    // Only the value 1 keeps the aspect ratio; the default 0 and every other number release it.
    std::int64_t stretch = 0;
    // Stands for "no z given": applyZ ignores it, as it ignores 0 and other negatives.
    std::int64_t z = -1;
    // Held as read; the node readers clamp it to 0..255 when they apply it.
    std::int64_t transparent = 255;
    // In degrees until applyRotation converts it.
    std::int64_t rotation = 0;
    // Handed to the slice's setters as read, with no range check in this reader.
    std::int64_t contrast = 0, bright = 0, highlight = 0, hue = 0, temperature = 0, saturation = 0;
    // Both rectangles stay empty when absent or malformed. A missing previewRect drops a slice
    // whose medium was read, while a missing clipRect never does.
    std::optional<FileRect> previewRect;
    std::optional<FileRect> clipRect;
};

// Every lookup here is lenient, so this step cannot refuse an item. A reader that needs a stricter
// rule reads that value itself, as _readVideoNode does for z.
GraphicsValues readGraphics(const XmlElement& node) {
    GraphicsValues values;
    values.stretch = readNullableInt(node, tag(u"stretch"), 0);
    values.z = readNullableInt(node, tag(u"z"), -1);
    values.transparent = readNullableInt(node, tag(u"transparent"), 255);
    // The element is looked up under exactly this spelling, here and in _readSubtitleNode. Under
    // another spelling, documents carrying this one would lose their rotation here and their text
    // slices altogether, since text requires the value.
    values.rotation = readNullableInt(node, tag(u"roration"), 0);
    values.contrast = readNullableInt(node, tag(u"contrast"), 0);
    values.bright = readNullableInt(node, tag(u"bright"), 0);
    values.highlight = readNullableInt(node, tag(u"highlight"), 0);
    values.hue = readNullableInt(node, tag(u"hue"), 0);
    values.temperature = readNullableInt(node, tag(u"temperature"), 0);
    values.saturation = readNullableInt(node, tag(u"saturation"), 0);
    values.previewRect = childRect(node, tag(u"previewRect"));
    values.clipRect = childRect(node, tag(u"clipRect"));
    return values;
}

// The stored rectangle has edges, the scene item takes a position and a size: edges 10, 20, 110,
// 70 become position (10, 20) and size 100 by 50. A slice without a scene item is left as it is.
void applyRect(EditSlice& slice, const FileRect& rect) {
    if (const quelm::GsItem* item = slice.gsItem()) {
        item->setPos(rect.left, rect.top);
        item->setSize(rect.width(), rect.height());
    }
}

// Zero and negative values leave the z the slice already has, so a document without "z" does not
// disturb the stacking order.
void applyZ(EditSlice& slice, std::int64_t z) {
    if (z > 0) slice.setZ(z);
}

void applyKeepAspect(EditSlice& slice, std::int64_t stretch) {
    if (const quelm::GsItem* item = slice.gsItem()) item->setKeepAspect(stretch == 1);
}

void applyRotation(EditSlice& slice, std::int64_t degrees) {
    if (const quelm::GsItem* item = slice.gsItem()) item->setRotation(degreesToRadians(degrees));
}

void applyAdjustments(EditGraphicsSlice& slice, const GraphicsValues& values) {
    slice.setContrast(values.contrast);
    slice.setBrightness(values.bright);
    slice.setHighlight(values.highlight);
    slice.setHue(values.hue);
    slice.setTemperature(values.temperature);
    slice.setSaturation(values.saturation);
}

// Unlike applyRect, the four edges are passed on as edges. Without a clip rectangle the slice
// keeps the crop it was built with.
void applyCrop(EditGraphicsSlice& slice, const std::optional<FileRect>& clip) {
    if (clip) slice.setCropRect(CropRect{clip->left, clip->top, clip->right, clip->bottom});
}

// An empty name counts as absent, so the slice then takes its name from the file path.
QString readName(const XmlElement& node, const QString& path) {
    const auto name = node.childText(tag(u"name"));
    return name && !name->isEmpty() ? *name : pathStem(path);
}

// The counterpart of trackTypeCode in the writer; the two must agree. The codes are powers of two
// but are compared as plain values, so 3 is not "image and video": it is unknown and the track is
// skipped.
std::optional<EditTrackType> trackTypeOfCode(std::int64_t code) {
    switch (code) {
    case 1: return EditTrackType::image;
    case 2: return EditTrackType::video;
    case 4: return EditTrackType::audio;
    case 8: return EditTrackType::text;
    case 16: return EditTrackType::music;
    default: return std::nullopt;
    }
}

// The counterpart of materialTypeCode. These codes are not interchangeable with track types even
// where the numbers match: 8 is a subtitle preset here and a text track there.
std::optional<EditMaterialType> materialTypeOfCode(std::int64_t code) {
    switch (code) {
    case 1: return EditMaterialType::image;
    case 2: return EditMaterialType::video;
    case 4: return EditMaterialType::audio;
    case 8: return EditMaterialType::subtitle;
    case 16: return EditMaterialType::music;
    default: return std::nullopt;
    }
}

} // namespace

// The options are taken by value so that their parts can be moved out. A null resource makes
// read() skip the material list, and an unset archiveDir makes _joinPath return paths exactly as
// written.
WorksXmlReaderOrv2::WorksXmlReaderOrv2(EditProjectPtr project, WorksXmlReaderOptions options)
    : resource(std::move(options.resource)), project(std::move(project)), diableThumbnail(options.diableThumbnail),
      archiveDir(std::move(options.archiveDir)), onProgress(std::move(options.onProgress)),
      proxyPort(std::move(options.proxyPort)) {}

std::optional<FileRect> WorksXmlReaderOrv2::_readRect(const QString& text) { return readRect(text); }

// Paths in an archive are relative to its folder and may use backslashes, which are converted
// first because they separate folders only on Windows. With archiveDir "/work/trip",
// "resource\a.png" becomes "/work/trip/resource/a.png". An absolute path stays absolute, and
// outside an archive nothing is changed, not even the slashes.
QString WorksXmlReaderOrv2::_joinPath(const QString& path) const {
    if (!archiveDir) return path;
    QString relative = path;
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (QDir::isAbsolutePath(relative)) return relative;
    return QDir(*archiveDir).filePath(relative);
}

// Finds the end of the last item in milliseconds from the tree alone, without building slices or
// touching any file. Items at 0 lasting 1200 and at 1000 lasting 500 give 1500; no usable item
// gives 0.
std::int64_t WorksXmlReaderOrv2::projectLength(const XmlElement& document) {
    const XmlElement* timeline = document.child(tag(u"Timeline"));
    if (!timeline) return 0;
    std::int64_t length = 0;
    // Applies the same start and duration rule as isSpan but without a log line, so an item that
    // reading would drop for its times does not lengthen the project.
    const auto reach = [&length](Value start, Value duration) {
        if (start && duration && *start >= 0 && *duration > 0) length = std::max(length, *start + *duration);
    };
    for (const XmlElement* classify : timeline->children(tag(u"classify"))) {
        for (const XmlElement* item : classify->children(tag(u"sourceItem"))) {
            reach(readTime(*item, tag(u"start")), readTime(*item, tag(u"duration")));
        }
    }
    if (const XmlElement* trans = timeline->child(tag(u"Trans"))) {
        for (const XmlElement* item : trans->children(tag(u"TransItem"))) {
            // A transition mixes units: its start is in frames and goes through readTime, its
            // duration is already in milliseconds and is only checked for range. Converting it too
            // would stretch the result.
            const Value duration = readIntNode(*item, tag(u"durationframe")); // milliseconds
            reach(readTime(*item, tag(u"startframe")), duration && isTime(*duration) ? duration : std::nullopt);
        }
    }
    return length;
}

// The tree must outlive the returned task, because element pointers into it are used again after
// each suspension. The records are in dependency order and must be applied that way: a track
// precedes its slices, and slices precede the transitions that join them.
QCoro::Task<ChangeList> WorksXmlReaderOrv2::read(const XmlElement& document) {
    if (document.name != QLatin1String("DorvEdit")) throw std::runtime_error("no root element DorvEdit");
    ChangeList records;
    if (const XmlElement* render = document.child(tag(u"Render"))) {
        if (const XmlElement* scene = render->child(tag(u"scene"))) {
            const Value width = readIntNode(*scene, tag(u"width"));
            const Value height = readIntNode(*scene, tag(u"height"));
            // A size beyond the canvas bound is refused (and logged) there; the canvas stays.
            if (width && height) {
                try {
                    project->resetScene(*width, *height);
                } catch (...) {
                }
            }
        }
    }
    // Materials go first so that the slices find them already loaded in _materialOf instead of
    // probing the same files again. Without a resource model that saving is lost, but the timeline
    // is still read.
    if (resource) {
        if (const XmlElement* element = document.child(tag(u"Resource"))) {
            auto reading = _readResource(*element);
            ChangeList materialRecords = co_await reading;
            records.insert(records.end(), materialRecords.begin(), materialRecords.end());
        }
    }
    // Reported even when there were no materials, so the timeline part starts from the same point,
    // and it then advances up to 0.9.
    _progress(0.5);
    if (const XmlElement* timeline = document.child(tag(u"Timeline"))) {
        auto reading = _readTimeLine(*timeline);
        ChangeList timelineRecords = co_await reading;
        records.insert(records.end(), timelineRecords.begin(), timelineRecords.end());
    }
    // Stops short of 1: completion is not reported by this method.
    _progress(0.99);
    co_return records;
}

QCoro::Task<ChangeList> WorksXmlReaderOrv2::_readResource(const XmlElement& resourceElement) {
    ChangeList records;
    const auto items = resourceElement.children(tag(u"MaterialData"));
    const std::size_t count = items.size();
    for (std::size_t k = 1; k <= count; ++k) {
        // Materials fill the first half of the progress: with 4 entries the steps are 0.125, 0.25,
        // 0.375 and 0.5. The count cannot be zero inside the loop.
        _progress(std::min(0.5 * double(k) / double(count), 0.5));
        const XmlElement& item = *items[k - 1];
        const auto uuid = item.childText(tag(u"uuid"));
        const auto typeText = item.childText(tag(u"type"));
        if (!typeText) continue;
        const Value code = parseInteger(*typeText);
        // The one malformed value here that ends the whole read with an exception. A missing type
        // or an integer that is no known code only skips the entry.
        if (!code) throw std::runtime_error(std::string("material type is not an integer: ") + typeText->toStdString());
        const auto type = materialTypeOfCode(*code);
        if (!type) continue;

        // A subtitle preset is a style without a file, so it is handled before the path is
        // required and it never gets a placeholder.
        if (*type == EditMaterialType::subtitle) {
            const auto name = item.childText(tag(u"name"));
            const auto font = item.childText(tag(u"font"));
            const auto color = item.childText(tag(u"color"));
            if (!name || !font || !color) continue;
            // A colour that does not parse, or a failure while adding, costs only this preset; the
            // loop goes on with the next entry.
            try {
                const QColor parsed = parseColor(*color);
                const auto info = str2FontInfo(*font);
                if (!info) continue;
                auto adding = resource->addSubtitle(*name, info->family, parsed, info->bold, info->italic,
                                                    double(info->size), info->underline, info->strikeout);
                auto record = co_await adding;
                if (record) records.push_back(record);
            } catch (...) {
            }
            continue;
        }

        const auto pathText = item.childText(tag(u"path"));
        if (!pathText) continue;
        const QString path = _joinPath(*pathText);
        QStringList paths; // an initializer list inside a coroutine trips this compiler
        paths.append(path);
        // One path goes in, so success means exactly one non-null record. Anything else falls
        // through to the placeholder below.
        auto adding = resource->addMaterial(paths);
        auto added = co_await adding;
        if (added.size() == 1 && added.front()) {
            const EditMaterialDataPtr& material = added.front()->material();
            // An empty uuid counts as none: the material keeps its new one.
            if (uuid && !uuid->isEmpty()) material->uuid = *uuid;
            // Keyed by the joined path, the same form the node readers pass to _materialOf; with
            // the raw text of the document an archived file would not be found. If a path is
            // listed twice, the later material serves the slices.
            materials.insert(path, material);
            records.push_back(added.front());
            continue;
        }
        // A file that could not be added still gets an entry of the right kind, without picture or
        // media information, so it does not vanish from the material list. It is not put into
        // `materials`, so a slice using the same path does its own check and probe.
        EditMaterialDataPtr placeholder;
        if (*type == EditMaterialType::image) {
            placeholder = std::make_shared<EditImageData>(path, DecodedImage());
        } else {
            auto media = std::make_shared<EditMediaData>(*type, path, MediaInfo());
            // The constructor wants a MediaInfo, so a blank one is passed and removed at once.
            // Readers then see "no information" instead of a medium with default values.
            media->mediaInfo.reset();
            placeholder = media;
        }
        records.push_back(std::make_shared<AddMaterialChange>(resource, placeholder));
    }
    co_return records;
}

// Builds tracks in row order with their slices, then the transitions. Nothing is added to the
// project here: the new tracks and slices hang on the returned records until those are applied.
QCoro::Task<ChangeList> WorksXmlReaderOrv2::_readTimeLine(const XmlElement& timeline) {
    ChangeList records;
    QHash<QString, EditSlicePtr> slicesByUuid;

    // Only elements with integer "type" and "row" are used; they are ordered by row, and
    // elements of equal rows keep their document order.
    struct TrackElement {
        const XmlElement* element;
        std::int64_t type;
        std::int64_t row;
    };
    const auto classifies = timeline.children(tag(u"classify"));
    std::vector<TrackElement> valid;
    for (const XmlElement* element : classifies) {
        const auto type = element->attribute(tag(u"type"));
        const auto row = element->attribute(tag(u"row"));
        const Value typeCode = type ? parseInteger(*type) : std::nullopt;
        const Value rowNumber = row ? parseInteger(*row) : std::nullopt;
        // An element missing either number is left out with all its items, since it could be
        // neither typed nor placed.
        if (typeCode && rowNumber) valid.push_back(TrackElement{element, *typeCode, *rowNumber});
    }
    // The row matters only for its order and its sign. Rows 7, 0 and 3 give three track records in
    // the order 0, 3, 7, and the gaps between the numbers are not kept.
    std::stable_sort(valid.begin(), valid.end(),
                     [](const TrackElement& a, const TrackElement& b) { return a.row < b.row; });

    // Counts every element, also those filtered out above, so progress may end below 0.9: with 4
    // elements of which 2 are valid it stops at 0.7.
    const std::size_t total = classifies.size();
    std::size_t k = 0;
    for (const TrackElement& entry : valid) {
        ++k;
        _progress(0.5 + std::min(0.4 * double(k) / double(total), 0.4));
        const auto trackType = trackTypeOfCode(entry.type);
        if (!trackType) continue;
        EditTrackPtr track;
        // A negative row means a track the project already has: the first one of that type takes
        // the items and no track record is made. If the project has none, the element is skipped
        // with its items.
        if (entry.row < 0) {
            const EditTrackList list = project->getTypeTracks(*trackType);
            if (list.empty()) continue;
            track = list.front();
        } else {
            // The slices read below refer to this very object, so its record has to come before
            // theirs in the list.
            track = std::make_shared<EditTrack>(false, project->gsScene(), *trackType);
            records.push_back(std::make_shared<AddTrackChange>(project, track));
        }
        for (const XmlElement* item : entry.element->children(tag(u"sourceItem"))) {
            const auto typeText = item->childText(tag(u"type"));
            // The item's own type picks the reader; the type of the track around it is not
            // consulted.
            const Value code = typeText ? parseInteger(*typeText) : std::nullopt;
            if (!code) continue;
            ChangePtr record;
            bool linkable = false;
            switch (*code) {
            case 1:
                {
                auto reading = _readImageNode(*item, track);
                record = co_await reading;
            }
                linkable = true;
                break;
            case 2:
                {
                auto reading = _readVideoNode(*item, track);
                record = co_await reading;
            }
                linkable = true;
                break;
            case 4: {
                auto reading = _readAudioNode(*item, track);
                record = co_await reading;
            } break;
            case 8: {
                auto reading = _readSubtitleNode(*item, track);
                record = co_await reading;
            } break;
            case 16: {
                auto reading = _readMusicNode(*item, track);
                record = co_await reading;
            } break;
            default: break;
            }
            // Covers both an unknown item code and an item its reader refused. It also guarantees
            // that the record used below is not null.
            if (!record) continue;
            records.push_back(record);
            // Only pictures, stickers and videos can be the neighbours of a transition. The cast
            // relies on their readers returning nothing but an AddSliceChange or null, so a reader
            // that returns another kind of record must not set `linkable`. For a repeated uuid the
            // later slice wins.
            if (linkable) {
                const EditSlicePtr& slice = static_cast<AddSliceChange&>(*record).slice();
                slicesByUuid.insert(slice->uuid(), slice);
            }
        }
    }
    // Done after all tracks, because a transition may name slices from any of them and the map
    // must be complete.
    if (const XmlElement* trans = timeline.child(tag(u"Trans"))) {
        ChangeList transitions = _readTranstion(*trans, slicesByUuid);
        records.insert(records.end(), transitions.begin(), transitions.end());
    }
    co_return records;
}

// One known neighbour is enough. With a known "fromUUid" and an unknown "toUUid" the transition is
// built with a left side and a null right side; with neither found it is dropped.
ChangeList WorksXmlReaderOrv2::_readTranstion(const XmlElement& trans, const QHash<QString, EditSlicePtr>& slices) {
    ChangeList records;
    for (const XmlElement* item : trans.children(tag(u"TransItem"))) {
        try {
            const Value start = readTime(*item, tag(u"startframe"));
            // In milliseconds, as in projectLength, so it is not passed through readTime like the
            // start.
            const Value duration = readIntNode(*item, tag(u"durationframe"));
            if (!start || !duration || !isTime(*duration)) continue;
            if (!isSpan(*start, *duration, "transition")) continue;
            const auto name = item->childText(tag(u"name"));
            const auto from = item->childText(tag(u"fromUUid"));
            const auto to = item->childText(tag(u"toUUid"));
            if (!name || !from || !to) continue;
            if (from->isEmpty() && to->isEmpty()) continue;
            // An empty uuid is never looked up. Otherwise it could match a slice stored under an
            // empty key and tie the transition to an unrelated item.
            const EditSlicePtr left = from->isEmpty() ? nullptr : slices.value(*from);
            const EditSlicePtr right = to->isEmpty() ? nullptr : slices.value(*to);
            if (!left && !right) continue;
            auto transition = EditTransitionSlice::create(2000, *start, *name, project->gsScene()->size(), left, right);
            // Replaces the duration of 2000 passed to create() with the one from the document.
            transition->setDuration(*duration);
            records.push_back(std::make_shared<AddTransitionChange>(project, transition));
        } catch (...) {
        }
    }
    return records;
}

// Remembers both answers per path, so many slices of one file cost a single disk check. The answer
// is fixed for this reader: a file that appears or disappears during reading is not noticed.
bool WorksXmlReaderOrv2::_isFile(const QString& path) {
    const auto found = _files.constFind(path);
    if (found != _files.constEnd()) return *found;
    const bool is = QFileInfo(path).isFile();
    _files.insert(path, is);
    return is;
}

// Looks among the listed materials first, then among files probed earlier, and only then opens the
// file. A null result is not stored, so such a file is tried again for its next slice; an
// exception reaches the caller. The path is taken by value because the coroutine may resume after
// the caller's string is gone.
QCoro::Task<EditMaterialDataPtr> WorksXmlReaderOrv2::_materialOf(QString path) {
    EditMaterialDataPtr material = materials.value(path);
    if (!material) material = _probed.value(path);
    if (!material) {
        auto probing = EditMaterialReader::read(path, diableThumbnail);
        material = co_await probing;
        // Many slices of one file not listed in the resources probe it once.
        if (material) _probed.insert(path, material);
    }
    co_return material;
}

// Turns a failed probe into a null material with a log line, so video and music readers can treat
// a damaged file like a missing one and keep the slice.
QCoro::Task<EditMaterialDataPtr> WorksXmlReaderOrv2::_probedMaterialOf(QString path) {
    EditMaterialDataPtr material;
    try {
        auto finding = _materialOf(path);
        material = co_await finding;
    } catch (const std::exception& e) {
        Logger::loge(tag(u"media probe failed: ") + QString::fromUtf8(e.what()) + tag(u", ") + path);
        material.reset();
    }
    co_return material;
}

// Reads the strictest of the media items: offset is required, and z, volume and mute must be well
// formed when present. The file is examined before these values, so a path can be listed as
// missing even if the slice is then dropped.
QCoro::Task<ChangePtr> WorksXmlReaderOrv2::_readVideoNode(const XmlElement& node, EditTrackPtr track) {
    const auto pathText = node.childText(tag(u"path"));
    if (!pathText) co_return ChangePtr();
    const QString path = _joinPath(*pathText);
    const bool exists = _isFile(path);
    EditMaterialDataPtr material;
    if (exists) {
        auto finding = _probedMaterialOf(path);
        material = co_await finding;
    }
    // The cast gives null both for no material and for a material of another kind; the next test
    // tells the two apart.
    const auto* media = dynamic_cast<const EditMediaData*>(material.get());
    // The file exists but is no audio or video medium, for example a picture. It is listed and the
    // slice dropped, as there is nothing suitable to play.
    if (material && !media) {
        missingFiles.append(path);
        co_return ChangePtr();
    }
    // Here the file is absent or its probe failed. The slice is still built, with empty media
    // information, so the user's cut is kept.
    if (!material || !exists) missingFiles.append(path);
    try {
        const Value start = readTime(node, tag(u"start"));
        const Value duration = readTime(node, tag(u"duration"));
        const Value offset = readTime(node, tag(u"offset"));
        const Value z = readStrictInt(node, tag(u"z"), -1);
        const Value volume = readStrictInt(node, tag(u"volume"), 128);
        const auto mute = readMute(node);
        if (!start || !duration || !offset || !z || !volume || !mute) co_return ChangePtr();
        if (!isSpan(*start, *duration, "video")) co_return ChangePtr();
        GraphicsValues values = readGraphics(node);
        // Replaces the lenient z from readGraphics with the strictly read one.
        values.z = *z;
        // The rectangle is required only when the medium was read. For a missing file the slice is
        // kept even without one, and its position and size are then left alone.
        if (media && !values.previewRect) co_return ChangePtr();

        auto slice = std::make_shared<EditVideoSlice>(*duration, media ? media->mediaInfo : std::nullopt, path, *start);
        slice->setName(readName(node, path));
        // A negative offset is raised to 0 instead of costing the slice; only an absent or
        // malformed one does that.
        slice->setOffset(std::max<std::int64_t>(0, *offset));
        if (values.previewRect) applyRect(*slice, *values.previewRect);
        applyZ(*slice, values.z);
        applyKeepAspect(*slice, values.stretch);
        slice->setTranslucent(clampTo(values.transparent, 0, 255));
        applyAdjustments(*slice, values);
        slice->setVolume(clampTo(*volume, 0, 128));
        slice->setMute(*mute);
        slice->setUuid(node.childText(tag(u"uuid")).value_or(QString()));
        applyRotation(*slice, values.rotation);
        applyCrop(*slice, values.clipRect);
        co_return std::make_shared<AddSliceChange>(project, track, slice);
    } catch (...) {
        co_return ChangePtr();
    }
}

// Stickers carry the same item code as pictures, so the path decides: one that stickerKindOf
// recognises goes to _readGifNode, everything else is treated as a still picture.
QCoro::Task<ChangePtr> WorksXmlReaderOrv2::_readImageNode(const XmlElement& node, EditTrackPtr track) {
    const auto pathText = node.childText(tag(u"path"));
    if (!pathText) co_return ChangePtr();
    const QString path = _joinPath(*pathText);
    if (stickerKindOf(path)) {
        auto reading = _readGifNode(node, track, path);
        auto record = co_await reading;
        co_return record;
    }
    const bool exists = _isFile(path);
    EditMaterialDataPtr material;
    if (exists) {
        // A decoding failure of any type leaves the material empty, so the picture counts as
        // missing and its slice can still be built.
        try {
            auto finding = _materialOf(path);
            material = co_await finding;
        } catch (...) {
            material.reset();
        }
    }
    // Null also when there is no material. The checks below therefore test the material first,
    // before looking into the picture.
    const auto* image = dynamic_cast<const EditImageData*>(material.get());
    if (material && !image) {
        missingFiles.append(path);
        co_return ChangePtr();
    }
    // A picture that does not decode, or is too large to, is listed like a missing one.
    if (!material || !exists || !image->image) missingFiles.append(path);
    try {
        const Value start = readTime(node, tag(u"start"));
        const Value duration = readTime(node, tag(u"duration"));
        if (!start || !duration) co_return ChangePtr();
        if (!isSpan(*start, *duration, "picture")) co_return ChangePtr();
        const GraphicsValues values = readGraphics(node);
        // Same rule as for videos: a material that was found needs a rectangle, a missing one does
        // not.
        if (image && !values.previewRect) co_return ChangePtr();

        // Without a usable material an empty picture stands in, while path, times and settings are
        // kept as they were in the document.
        auto slice = std::make_shared<EditImageSlice>(*duration, image ? image->image : DecodedImage(), path, *start);
        slice->setName(readName(node, path));
        if (values.previewRect) applyRect(*slice, *values.previewRect);
        applyZ(*slice, values.z);
        applyKeepAspect(*slice, values.stretch);
        slice->setTranslucent(clampTo(values.transparent, 0, 255));
        slice->setUuid(node.childText(tag(u"uuid")).value_or(QString()));
        applyRotation(*slice, values.rotation);
        applyAdjustments(*slice, values);
        applyCrop(*slice, values.clipRect);
        co_return std::make_shared<AddSliceChange>(project, track, slice);
    } catch (...) {
        co_return ChangePtr();
    }
}

// Validates the times before anything is opened, so a malformed sticker costs no file access.
// Offset is lenient here: absent or negative means playing from the beginning.
QCoro::Task<ChangePtr> WorksXmlReaderOrv2::_readGifNode(const XmlElement& node, EditTrackPtr track, QString path) {
    try {
        const Value start = readTime(node, tag(u"start"));
        const Value duration = readTime(node, tag(u"duration"));
        if (!start || !duration) co_return ChangePtr();
        if (!isSpan(*start, *duration, "sticker")) co_return ChangePtr();
        const std::int64_t offset = readOffset(node);
        const GraphicsValues values = readGraphics(node);
        const QString name = readName(node, path);

        // Stays null for a kind this build cannot show, and the null check below then drops the
        // item.
        EditGifSlicePtr slice;
        const auto kind = stickerKindOf(path);
        if (kind == StickerKind::gif) {
            slice = EditGifSlice::create(*duration, 0, 0, name, path, *start, 0, offset);
        }
#ifdef TRESSEL_HAS_SVG_SLICE
        else if (kind == StickerKind::lottie) {
            slice = EditSvgSlice::create(*duration, 0, 0, name, path, *start, 0, offset);
        }
#endif
        if (!slice) co_return ChangePtr();
        // Must finish before the size and animation length are read: the readability test and the
        // default crop both depend on what was opened.
        auto opening = slice->open();
        co_await opening;
        // All three must be positive; a file that opens but has no frames or no area is listed
        // like a missing one.
        const bool readable = slice->animationDuration() > 0 && slice->width() > 0 && slice->height() > 0;
        if (!readable || !_isFile(path)) missingFiles.append(path);
        if (readable && !values.previewRect) co_return ChangePtr();

        if (values.previewRect) applyRect(*slice, *values.previewRect);
        applyZ(*slice, values.z);
        applyKeepAspect(*slice, values.stretch);
        slice->setTranslucent(clampTo(values.transparent, 0, 255));
        slice->setUuid(node.childText(tag(u"uuid")).value_or(QString()));
        applyRotation(*slice, values.rotation);
        applyAdjustments(*slice, values);
        // Old projects carry no crop for stickers: they show the whole picture.
        const QSizeF origin = slice->originSize();
        if (values.clipRect) applyCrop(*slice, values.clipRect);
        else slice->setCropRect(CropRect{0, 0, origin.width(), origin.height()});
        co_return std::make_shared<AddSliceChange>(project, track, slice);
    } catch (const std::exception& e) {
        Logger::loge(tag(u"read gif node error: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        Logger::loge(tag(u"read gif node error: unknown"));
    }
    co_return ChangePtr();
}

// The slice loads its own file instead of going through the material cache, so a recording is
// neither taken from the listed materials nor stored for others.
QCoro::Task<ChangePtr> WorksXmlReaderOrv2::_readAudioNode(const XmlElement& node, EditTrackPtr track) {
    const auto pathText = node.childText(tag(u"path"));
    if (!pathText) co_return ChangePtr();
    const QString path = _joinPath(*pathText);
    try {
        const Value start = readTime(node, tag(u"start"));
        const Value duration = readTime(node, tag(u"duration"));
        const auto mute = readMute(node);
        if (!start || !duration || !mute) co_return ChangePtr();
        if (!isSpan(*start, *duration, "recording")) co_return ChangePtr();
        auto slice = std::make_shared<EditRecordSlice>(*duration, path, *start);
        const bool exists = _isFile(path);
        if (exists) {
            try {
                auto loading = slice->loadFile();
                co_await loading;
            } catch (...) {
                // Clears whatever information is present after a failed load, so the test below
                // lists the file as missing.
                slice->setMediaInfo(std::nullopt);
            }
        }
        if (!exists || !slice->mediaInfo()) missingFiles.append(path);
        slice->setUuid(node.childText(tag(u"uuid")).value_or(QString()));
        slice->setName(readName(node, path));
        slice->setOffset(readOffset(node));
        // A malformed volume falls back to 128 here, whereas the video and music readers drop the
        // slice for it. A malformed mute drops the slice in all three.
        slice->setVolume(clampTo(readNullableInt(node, tag(u"volume"), 128), 0, 128));
        slice->setMute(*mute);
        co_return std::make_shared<AddSliceChange>(project, track, slice);
    } catch (...) {
        co_return ChangePtr();
    }
}

// Follows the video reader without the graphics part: a file that is absent or cannot be probed is
// listed and the slice is built without media information.
QCoro::Task<ChangePtr> WorksXmlReaderOrv2::_readMusicNode(const XmlElement& node, EditTrackPtr track) {
    const auto pathText = node.childText(tag(u"path"));
    if (!pathText) co_return ChangePtr();
    const QString path = _joinPath(*pathText);
    // A missing file is not probed: it is listed and the slice still read.
    const bool exists = _isFile(path);
    EditMaterialDataPtr material;
    if (exists) {
        auto finding = _probedMaterialOf(path);
        material = co_await finding;
    }
    const auto* media = dynamic_cast<const EditMediaData*>(material.get());
    if (material && !media) co_return ChangePtr();
    if (!material || !exists) missingFiles.append(path);
    try {
        const Value start = readTime(node, tag(u"start"));
        const Value duration = readTime(node, tag(u"duration"));
        // Strict, in contrast to the offset further down, which falls back to 0 when it is
        // malformed.
        const Value volume = readStrictInt(node, tag(u"volume"), 128);
        const auto mute = readMute(node);
        if (!start || !duration || !volume || !mute) co_return ChangePtr();
        if (!isSpan(*start, *duration, "music")) co_return ChangePtr();
        auto slice = std::make_shared<EditMusicSlice>(*duration, path, *start);
        slice->setMediaInfo(media ? media->mediaInfo : std::nullopt);
        slice->setOffset(readOffset(node));
        slice->setUuid(node.childText(tag(u"uuid")).value_or(QString()));
        slice->setName(readName(node, path));
        slice->setVolume(clampTo(*volume, 0, 128));
        slice->setMute(*mute);
        co_return std::make_shared<AddSliceChange>(project, track, slice);
    } catch (...) {
        co_return ChangePtr();
    }
}

// Text has no file, so nothing is ever listed as missing and every failure means dropping the
// item. Unlike other visual kinds it requires its rectangle, font, both colours, background
// transparency and rotation; z alone may be absent.
QCoro::Task<ChangePtr> WorksXmlReaderOrv2::_readSubtitleNode(const XmlElement& node, EditTrackPtr track) {
    try {
        const Value start = readTime(node, tag(u"start"));
        const Value duration = readTime(node, tag(u"duration"));
        const auto previewRect = childRect(node, tag(u"previewRect"));
        const auto fontText = node.childText(tag(u"font"));
        const auto font = fontText ? str2FontInfo(*fontText) : std::nullopt;
        const auto colorText = node.childText(tag(u"color"));
        const auto content = node.childText(tag(u"content"));
        const auto backgroundText = node.childText(tag(u"backgroundcolor"));
        const Value backgroundAlpha = readIntNode(node, tag(u"backgroundtransparent"));
        const Value rotation = readIntNode(node, tag(u"roration"));
        const Value z = readStrictInt(node, tag(u"z"), -1);
        if (!start || !duration || !previewRect || !font || !colorText || !content || !backgroundText ||
            !backgroundAlpha || !rotation || !z) {
            co_return ChangePtr();
        }
        if (!isSpan(*start, *duration, "text")) co_return ChangePtr();
        // These four are optional and lenient: text without them gets full opacity, a border width
        // of 2 and an outline width of 1.
        const std::int64_t transparent = readNullableInt(node, tag(u"transparent"), 255);
        const std::int64_t borderWidth = readNullableInt(node, tag(u"borderwidth"), 2);
        const std::int64_t outlineWidth = readNullableInt(node, tag(u"outlinewidth"), 1);
        const std::int64_t outlineAlpha = readNullableInt(node, tag(u"outlinetransparent"), 255);
        const QColor color = parseColor(*colorText);
        const QColor background = parseColor(*backgroundText);
        const auto borderText = node.childText(tag(u"bordercolor"));
        const auto outlineText = node.childText(tag(u"outlinecolor"));
        // Only an absent colour becomes black. One that is present is parsed, and an exception
        // from that ends in the handlers below and drops the item.
        const QColor borderColor = borderText ? parseColor(*borderText) : QColor(Qt::black);
        const QColor outlineColor = outlineText ? parseColor(*outlineText) : QColor(Qt::black);
        // Items, fonts and texts whose drawing would be larger than any screen would only make
        // the drawing fail or exhaust memory.
        if (previewRect->width() <= 0 || previewRect->height() <= 0 || previewRect->width() > dorv::kMaxPictureSide ||
            previewRect->height() > dorv::kMaxPictureSide || font->size <= 0 || font->size > 2000 || borderWidth < 0 ||
            borderWidth > 1000 || outlineWidth < 0 || outlineWidth > 1000) {
            co_return ChangePtr();
        }
        // Measured before the slice is created, because a moderate font with a very long content
        // can still exceed the limit that the checks on rectangle and font size let through.
        const QSizeF measured =
            EditTextSlice::measureSize(*content, font->family, font->italic, double(font->size) * EditTextSlice::density);
        // Written as a negated "within bounds" so that a size that is not a number is refused as
        // well; a plain "greater than" would let it pass.
        if (!(measured.width() <= dorv::kMaxPictureSide && measured.height() <= dorv::kMaxPictureSide)) co_return ChangePtr();

        EditTextSliceOptions options;
        options.contextText = *content;
        options.defaultBackgroundAlpha = *backgroundAlpha;
        options.defaultBackgroundColor = background;
        options.proxyPort = proxyPort;
        auto slice = EditTextSlice::create(*duration, color, font->family,
                                           node.childText(tag(u"name")).value_or(QString()), *start,
                                           double(font->size), font->bold, font->italic, font->strikeout,
                                           font->underline, options);
        slice->setUuid(node.childText(tag(u"uuid")).value_or(QString()));
        applyRect(*slice, *previewRect);
        applyZ(*slice, *z);
        // The slice itself stays fully opaque, and the transparency from the document goes to
        // textAlpha instead. Setting both from it would apply the fading twice.
        slice->setTranslucent(255);
        slice->textAlpha = clampTo(transparent, 0, 255);
        applyRotation(*slice, *rotation);
        // An absent element compares unequal, so the border is drawn only for exactly "true"; the
        // outline below follows the same rule.
        slice->enableBorder = node.childText(tag(u"border")) == tag(u"true");
        slice->borderWidth = borderWidth;
        slice->borderColor = borderColor;
        slice->enableOutline = node.childText(tag(u"outline")) == tag(u"true");
        slice->outlineWidth = outlineWidth;
        slice->outlineAlpha = clampTo(outlineAlpha, 0, 255);
        slice->outlineColor = outlineColor;
        // Comes after every style value has been set and is awaited before the record is returned,
        // so the slice handed out already has its image. A failure here drops the item.
        auto rasterising = slice->updateImage();
        co_await rasterising;
        co_return std::make_shared<AddSliceChange>(project, track, slice);
    } catch (const std::exception& e) {
        qDebug() << "read subtitle node error:" << e.what();
    } catch (...) {
        qDebug() << "read subtitle node error";
    }
    co_return ChangePtr();
}

} // namespace tressel
