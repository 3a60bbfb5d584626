/*
 * Turns the parsed XML of an older project into a new tree with a render size, a material list and
 * a timeline. The text entry point repairs and parses the bytes, then hands the document to the
 * tree conversion, which reads the canvas first because item positions are computed against it.
 * The timeline step collects rows of uids, looks up the scene object behind each uid and appends
 * one item per readable object. Image items also yield transitions, which are gathered on the way
 * and placed last, once all objects are known. Small readers signal failure by an empty optional
 * or by throwing, and the catch blocks around single items, materials and transitions keep a
 * failure local.
 */
#include "tressel/works/works_converter_orv1.h"

#include <QDebug>
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QPointF>
#include <QSizeF>
#include <QStringList>
#include <array>
#include <cmath>
#include <map>
#include <stdexcept>

#include "tressel/embeded_plugin/logger.h"

namespace tressel {

namespace {

// A failure that leaves out the element being read.
struct Skip : std::runtime_error {
    // Thrown by the readers below and caught in buildSlice, buildTrans and _buildResource, so it
    // ends the work on one element and not the conversion.
    Skip() : std::runtime_error("skip") {}
};

// Stands in for a missing version attribute. Because typeNumber looks for "1.2.0", such a tree or
// scene has its types read as numbers.
const QString kDefaultVersion = QStringLiteral("1.0.1");

// Gate for the resource scene and the timeline tree: with any other version, the section that
// asked is not written at all.
bool knownVersion(const QString& version) {
    return version == QLatin1String("1.0.1") || version == QLatin1String("1.2.0");
}

QString withoutPrefix(const QString& text, QLatin1String prefix) {
    return text.startsWith(prefix) ? text.mid(prefix.size()) : text;
}

// Walks down one child per name and returns null as soon as a step is missing, so callers chain
// several levels and test the result once. A null start is accepted too.
const XmlElement* path(const XmlElement* element, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        if (!element) return nullptr;
        element = element->child(QString::fromLatin1(name));
    }
    return element;
}

// The child must exist and hold an integer; else the element is left out.
std::int64_t readInt(const XmlElement& element, const char* name) {
    const auto text = element.childText(QString::fromLatin1(name));
    const auto value = text ? parseInteger(*text) : std::nullopt;
    if (!value) throw Skip();
    return *value;
}

// A time in units of 10 ms (or ms, with unit 1), bounded so the arithmetic cannot overflow.
std::int64_t readTime(const XmlElement& element, const char* name, std::int64_t unit) {
    const std::int64_t value = readInt(element, name);
    if (value < -kMaxFileTime || value > kMaxFileTime) throw Skip();
    return value * unit;
}

// Reads the "rotate" child whatever element it is given. A missing or unreadable angle throws, so
// it costs the whole item; no default of 0 is assumed.
double readFloatNode(const XmlElement& element) {
    const auto text = element.childText(QStringLiteral("rotate"));
    const auto value = text ? parseDecimal(*text) : std::nullopt;
    if (!value) throw Skip();
    return *value;
}

// A type by the version of its tree or scene: numbers in "1.0.1", names in "1.2.0".
int typeNumber(const QString& version, const QString& text) {
    if (version == QLatin1String("1.2.0")) return WorksConverterOrv1::typeNameToInt(text);
    const auto value = parseInteger(text);
    // The range check keeps numbers without a kind out of the switch and the code table that use
    // the result: "3" gives 3, while "7", "-2" and "abc" give -1.
    return value && *value >= 0 && *value <= 4 ? int(*value) : -1;
}

QString num(std::int64_t value) { return QString::number(value); }
// Takes milliseconds, not the file's 10 ms units, so times must have been scaled by readTime
// first: 1500 ms is written as 45.
QString frames(std::int64_t ms) { return num(msToFrames(ms)); }

// Looks in the object's "values" child. A missing container and a missing entry give the same
// empty result, and the text still carries its kind prefix, such as "[i]" or "[qstr]", which the
// caller strips.
std::optional<QString> optionalValue(const XmlElement& object, const char* name) {
    const XmlElement* values = object.child(QStringLiteral("values"));
    if (!values) return std::nullopt;
    return values->childText(QString::fromLatin1(name));
}

// Throws when the uid element is missing, but lets an empty uid through; readCommon decides what
// to do with an empty one.
QString uidText(const XmlElement& object) {
    const auto text = object.childText(QStringLiteral("uid"));
    if (!text) throw Skip();
    return *text;
}

// The values every item reads first.
struct Common {
    QString url;
    QString uid;
    std::int64_t startMs = 0;
    std::int64_t durationMs = 0;
    // The cut position and media length stay 0 for images and texts, which are read with media set
    // to false.
    std::int64_t cutMs = 0;
    std::int64_t mediaMs = 0;
};

// Set media for items with a source that runs in time, which must then have a cut position and a
// media length. Set textItem for subtitles, whose url must be exactly "[text]". Any missing field
// throws, so a returned Common is complete.
Common readCommon(const XmlElement& object, bool media, bool textItem) {
    Common common;
    const auto url = object.childText(QStringLiteral("url"));
    if (!url) throw Skip();
    if (textItem && *url != QLatin1String("[text]")) throw Skip();
    common.url = *url;
    common.uid = uidText(object);
    // An item other than a text gets a fresh uuid when its uid is empty, so its written uuid is
    // not blank. A text item keeps the empty value.
    if (common.uid.isEmpty() && !textItem) common.uid = newBracedUuid();
    const XmlElement* user = object.child(QStringLiteral("dobj_user"));
    if (!user) throw Skip();
    // These two fields count tens of milliseconds, hence the unit of 10: a startPts of 150 becomes
    // 1500 ms. The two media fields below are already in milliseconds and are taken with unit 1.
    common.startMs = readTime(*user, "startPts", 10);
    common.durationMs = readTime(*user, "duration", 10);
    if (media) {
        common.cutMs = readTime(*user, "mv_cut_pos", 1);
        common.mediaMs = readTime(*user, "mv_duration", 1);
    }
    return common;
}

// Position, size, layer, opacity and angle of a visual item.
struct Visual {
    // Measured from the middle of the canvas, not from its corner: (0, 0) is an item centred on
    // the canvas.
    QPointF centre;
    QSizeF size;
    std::int64_t z = 0;
    std::int64_t alpha = 0;
    double rotate = 0;
};

// The item's rect is relative to its pos, so the centre is pos plus the middle of the rect, less
// the middle of the canvas. With a 1920 by 1080 canvas at the origin, pos (1060, 540) and rect
// x:-100;y:-50;w:200;h:100, the rect's middle is (0, 0) and the result is (1060 - 960, 540 - 540)
// = (100, 0).
Visual readVisual(const XmlElement& object, const FileRect& canvas) {
    const auto rectText = object.childText(QStringLiteral("rect"));
    const auto posText = object.childText(QStringLiteral("pos"));
    if (!rectText || !posText) throw Skip();
    const auto rect = WorksConverterOrv1::_readRect(*rectText);
    const auto pos = WorksConverterOrv1::_readPos(*posText);
    if (!rect || !pos) throw Skip();
    Visual visual;
    const QPointF rectCentre((rect->left + rect->right) / 2, (rect->top + rect->bottom) / 2);
    const QPointF canvasCentre((canvas.left + canvas.right) / 2, (canvas.top + canvas.bottom) / 2);
    visual.centre = *pos + rectCentre - canvasCentre;
    visual.size = QSizeF(rect->width(), rect->height());
    visual.z = readInt(object, "zvalue");
    visual.alpha = readInt(object, "alpha");
    visual.rotate = readFloatNode(object);
    return visual;
}

// A malformed clip rectangle counts as no clip, so it does not cost the item, in contrast to a
// malformed rect or pos in readVisual.
std::optional<FileRect> readClipRect(const XmlElement& object) {
    const auto text = optionalValue(object, "clipRect");
    if (!text) return std::nullopt;
    return WorksConverterOrv1::_readRect(withoutPrefix(*text, QLatin1String("[rectf]")));
}

// Does not reject the item: a missing or unreadable volume becomes 128, the top of the range, and
// others are clamped, so 300 gives 128 and -5 gives 0.
std::int64_t readVolume(const XmlElement& object) {
    const auto text = optionalValue(object, "volume");
    if (!text) return 128;
    const auto value = parseInteger(withoutPrefix(*text, QLatin1String("[i]")));
    return value ? std::clamp<std::int64_t>(*value, 0, 128) : 128;
}

// Only the exact lower-case text "true" after the optional "[b]" mutes the item; a missing value,
// "1" or "True" all read as not muted.
bool readSilence(const XmlElement& object) {
    const auto text = optionalValue(object, "silence");
    if (!text) return false;
    const QString value = withoutPrefix(*text, QLatin1String("[b]"));
    return value == QLatin1String("true");
}

// The first two numbers of previewRect are the item's centre relative to the canvas centre, not a
// top-left corner. The angle is rounded to a whole number, so 12.5 is written as 13.
void addVisual(XmlElement& item, const Visual& visual) {
    item.addTextElement(QStringLiteral("previewRect"), rectToString(visual.centre.x(), visual.centre.y(),
                                                                    visual.size.width(), visual.size.height()));
    item.addTextElement(QStringLiteral("roration"), num(roundHalfAway(visual.rotate)));
    item.addTextElement(QStringLiteral("stretch"), QStringLiteral("0"));
}

// Unlike previewRect, this writes the left and top edges. Without a clip no element is added,
// rather than an empty one.
void addClip(XmlElement& item, const std::optional<FileRect>& clip) {
    if (clip) item.addTextElement(QStringLiteral("clipRect"), rectToString(clip->left, clip->top, clip->width(), clip->height()));
}

// Follows the pattern of the other item builders: all reads that may throw come first, and the
// sourceItem is added after them. Adding it earlier would leave a half-filled item in the row when
// a later read fails. Volume and mute may be read late because they fall back to defaults.
void buildVideoNode(XmlElement& classify, const XmlElement& object, const FileRect& canvas) {
    const Common common = readCommon(object, true, false);
    const Visual visual = readVisual(object, canvas);
    const auto clip = readClipRect(object);
    XmlElement& item = classify.addElement(QStringLiteral("sourceItem"));
    item.addTextElement(QStringLiteral("start"), frames(common.startMs));
    item.addTextElement(QStringLiteral("duration"), frames(common.durationMs));
    item.addTextElement(QStringLiteral("offset"), frames(common.cutMs));
    item.addTextElement(QStringLiteral("path"), common.url);
    item.addTextElement(QStringLiteral("originalduraion"), frames(common.mediaMs));
    item.addTextElement(QStringLiteral("volume"), num(readVolume(object)));
    item.addTextElement(QStringLiteral("mute"), readSilence(object) ? QStringLiteral("true") : QStringLiteral("false"));
    item.addTextElement(QStringLiteral("uuid"), common.uid);
    item.addTextElement(QStringLiteral("type"), QStringLiteral("2"));
    addVisual(item, visual);
    addClip(item, clip);
    item.addTextElement(QStringLiteral("transparent"), num(visual.alpha));
    item.addTextElement(QStringLiteral("z"), num(visual.z));
}

// Shared by music, with code "16", and recordings, with code "4". It differs from the video item
// in having no position, layer, opacity or clip, so a sound object without a rect is still
// converted.
void buildSoundNode(XmlElement& classify, const XmlElement& object, const char* code) {
    const Common common = readCommon(object, true, false);
    XmlElement& item = classify.addElement(QStringLiteral("sourceItem"));
    item.addTextElement(QStringLiteral("start"), frames(common.startMs));
    item.addTextElement(QStringLiteral("duration"), frames(common.durationMs));
    item.addTextElement(QStringLiteral("offset"), frames(common.cutMs));
    item.addTextElement(QStringLiteral("path"), common.url);
    item.addTextElement(QStringLiteral("originalduraion"), frames(common.mediaMs));
    item.addTextElement(QStringLiteral("volume"), num(readVolume(object)));
    item.addTextElement(QStringLiteral("mute"), readSilence(object) ? QStringLiteral("true") : QStringLiteral("false"));
    item.addTextElement(QStringLiteral("uuid"), common.uid);
    item.addTextElement(QStringLiteral("type"), QString::fromLatin1(code));
}

// Yields a transition only if name, dur, to and width are all present with the expected kind; a
// dur given as "[qstr]" counts as missing, because _readMap fills one field per value. An empty
// "to" is allowed and means no neighbour on that side. The "from" field is left blank for the
// caller to set.
std::optional<_Orv1TransitionInfo> readTransit(const XmlElement& object, const char* name) {
    const auto text = optionalValue(object, name);
    if (!text) return std::nullopt;
    const auto map = WorksConverterOrv1::_readMap(*text);
    const auto entry = [&](const char* key) { return map.value(QString::fromLatin1(key)); };
    const auto transitionName = entry("name").text;
    const auto dur = entry("dur").integer;
    const auto to = entry("to").text;
    const auto width = entry("width").integer;
    if (!transitionName || !dur || !to || !width) return std::nullopt;
    // Both numbers are bounded here because buildImageNode subtracts them and the placing code
    // multiplies them by ten.
    if (*dur < -kMaxFileTime || *dur > kMaxFileTime || *width < -kMaxFileTime || *width > kMaxFileTime) {
        return std::nullopt;
    }
    return _Orv1TransitionInfo{*transitionName, QString(), *to, *dur, *width};
}

// Adds the image item and returns up to two transitions for buildTrans. A left transition is taken
// only when it names no neighbour, while a right one is taken either way. A join between two
// images is therefore recorded once, from the image on its left.
std::vector<_Orv1TransitionInfo> buildImageNode(XmlElement& classify, const XmlElement& object,
                                                const FileRect& canvas) {
    const Common common = readCommon(object, false, false);
    const Visual visual = readVisual(object, canvas);
    const auto clip = readClipRect(object);
    // Transitions carry the uid as it stands in the file, because buildTrans compares it with the
    // objects' own uid text. The uuid in common may have been newly made and would match no
    // object.
    const QString uid = uidText(object);
    std::vector<_Orv1TransitionInfo> transitions;
    if (auto left = readTransit(object, "transit.left"); left && left->to.isEmpty()) {
        left->from.clear();
        left->to = uid;
        transitions.push_back(*left);
    }
    if (auto right = readTransit(object, "transit.right")) {
        right->from = uid;
        // Turns the stored width into the part of the transition that lies before the end of this
        // image, in tens of milliseconds. With dur 100 and width 40 it becomes 100 - 40 - 1 = 59.
        right->width = right->dur - right->width - 1;
        transitions.push_back(*right);
    }
    XmlElement& item = classify.addElement(QStringLiteral("sourceItem"));
    item.addTextElement(QStringLiteral("start"), frames(common.startMs));
    item.addTextElement(QStringLiteral("duration"), frames(common.durationMs));
    item.addTextElement(QStringLiteral("path"), common.url);
    item.addTextElement(QStringLiteral("uuid"), common.uid);
    item.addTextElement(QStringLiteral("type"), QStringLiteral("1"));
    addVisual(item, visual);
    addClip(item, clip);
    item.addTextElement(QStringLiteral("transparent"), num(visual.alpha));
    item.addTextElement(QStringLiteral("z"), num(visual.z));
    return transitions;
}

// Needs a readable font and colour, or the subtitle is left out; a missing content falls back to
// the default prompt instead. A bad colour makes parseColor throw, which buildSlice catches like a
// Skip. All of this happens before the item is added.
void readTextNode(XmlElement& classify, const XmlElement& object, const FileRect& canvas) {
    const Common common = readCommon(object, false, true);
    const Visual visual = readVisual(object, canvas);
    if (!object.child(QStringLiteral("values"))) throw Skip();
    const auto fontText = optionalValue(object, "font");
    const auto colorText = optionalValue(object, "color");
    if (!fontText || !colorText) throw Skip();
    const auto font = str2FontInfo(withoutPrefix(*fontText, QLatin1String("[font]")));
    if (!font) throw Skip();
    const QColor color = parseColor(withoutPrefix(*colorText, QLatin1String("[color]")));
    QString content = QStringLiteral("鼠标双击我,修改文字");
    if (const auto contentText = optionalValue(object, "content")) {
        // The prefixes are removed one after the other, so "[qstr]abc" and "[str]abc" both give
        // "abc", and text without a prefix is kept whole.
        content = withoutPrefix(withoutPrefix(*contentText, QLatin1String("[qstr]")), QLatin1String("[str]"));
    }
    XmlElement& item = classify.addElement(QStringLiteral("sourceItem"));
    item.addTextElement(QStringLiteral("start"), frames(common.startMs));
    item.addTextElement(QStringLiteral("duration"), frames(common.durationMs));
    item.addTextElement(QStringLiteral("uuid"), common.uid);
    item.addTextElement(QStringLiteral("type"), QStringLiteral("8"));
    addVisual(item, visual);
    item.addTextElement(QStringLiteral("transparent"), num(visual.alpha));
    item.addTextElement(QStringLiteral("z"), num(visual.z));
    item.addTextElement(QStringLiteral("font"), fontToString(font->family, double(font->size), font->bold,
                                                             font->italic, font->underline, font->strikeout));
    item.addTextElement(QStringLiteral("color"), colorToHexString(color));
    // The background and the subtitle flag are constants here; nothing in the old object is
    // consulted for them.
    item.addTextElement(QStringLiteral("backgroundcolor"), QStringLiteral("#000000"));
    item.addTextElement(QStringLiteral("backgroundtransparent"), QStringLiteral("0"));
    item.addTextElement(QStringLiteral("content"), content);
    item.addTextElement(QStringLiteral("subtitle"), QStringLiteral("true"));
}

// Adds the item of one object to the row; the transitions it carries.
std::vector<_Orv1TransitionInfo> buildSlice(XmlElement& classify, const XmlElement& object, const FileRect& canvas,
                                            const QString& sceneVersion) {
    try {
        const auto typeText = object.childText(QStringLiteral("type"));
        if (!typeText) return {};
        // The version passed in must be that of the scene holding the object, not of the tree that
        // lists its uid, since the two can write types differently. An unknown type gives -1 and
        // falls to the default, which adds nothing.
        switch (typeNumber(sceneVersion, *typeText)) {
        case 0: buildVideoNode(classify, object, canvas); break;
        case 1: buildSoundNode(classify, object, "16"); break;
        // Returns directly because images are the one kind whose transitions are carried over; the
        // other cases fall through to the empty list at the end.
        case 2: return buildImageNode(classify, object, canvas);
        case 3: readTextNode(classify, object, canvas); break;
        case 4: buildSoundNode(classify, object, "4"); break;
        default: break;
        }
    } catch (...) {
        // Left out, like every item that cannot be read.
    }
    return {};
}

// Changes the dot after these four words wherever they occur and leaves other dots alone:
// "over.wipe.left" becomes "over_wipe.left".
QString shaderName(QString name) {
    name.replace(QLatin1String("clip."), QLatin1String("clip_"));
    name.replace(QLatin1String("over."), QLatin1String("over_"));
    name.replace(QLatin1String("scale."), QLatin1String("scale_"));
    name.replace(QLatin1String("trans."), QLatin1String("trans_"));
    return name;
}

// The start of a transition in ms from its neighbours' times; -1 when it has none.
std::int64_t transitionStart(const XmlElement* left, const XmlElement* right, const _Orv1TransitionInfo& info) {
    // The left neighbour decides when both are known. Its times are read with unit 1 so that they
    // stay in tens of milliseconds like info.width, and the result is scaled once. For a left item
    // at 0 with duration 500 and width 59, the start is (500 - 59) * 10 = 4410 ms.
    if (left) {
        const XmlElement* user = left->child(QStringLiteral("dobj_user"));
        if (!user) return -1;
        return (readTime(*user, "startPts", 1) + readTime(*user, "duration", 1) - info.width) * 10;
    }
    // Needs a non-null right neighbour when left is null; buildTrans makes sure of that before
    // calling. The transition then begins together with the right item.
    const XmlElement* user = right->child(QStringLiteral("dobj_user"));
    if (!user) return -1;
    return readTime(*user, "startPts", 1) * 10;
}

// Places the collected transitions under "Trans", which is added even when the list is empty.
// Neighbours are found by the objects' "uid" text, not by the "buddy_uid" key that the rows use.
// If one named neighbour cannot be found, the transition is still written with the other alone and
// a blank uuid for the missing side.
void buildTrans(XmlElement& timeline, const std::vector<_Orv1TransitionInfo>& transitions,
                const std::vector<const XmlElement*>& objects) {
    XmlElement& trans = timeline.addElement(QStringLiteral("Trans"));
    for (const _Orv1TransitionInfo& info : transitions) {
        // A transition that cannot be placed is left out; the others are still converted.
        try {
            const XmlElement* left = nullptr;
            const XmlElement* right = nullptr;
            for (const XmlElement* object : objects) {
                const QString uid = object->childText(QStringLiteral("uid")).value_or(QString());
                // The first object with a matching uid wins. The test for an empty name matters
                // because an object without uid reads as empty here and would otherwise match a
                // side that has no neighbour.
                if (!left && !info.from.isEmpty() && uid == info.from) left = object;
                if (!right && !info.to.isEmpty() && uid == info.to) right = object;
                // Ends the search once every side that has a name is found, so a transition with
                // one neighbour need not scan the rest.
                if ((left && right) || (info.from.isEmpty() && right) || (info.to.isEmpty() && left)) break;
            }
            if (!left && !right) continue;
            // A zero duration would make the ratio below divide by zero.
            if (info.dur == 0) continue;
            const std::int64_t start = transitionStart(left, right, info);
            // Drops transitions whose neighbour has no times, reported as -1, and also those that
            // would begin before the start of the timeline.
            if (start < 0) continue;
            const std::int64_t end = start + info.dur * 10;
            XmlElement& item = trans.addElement(QStringLiteral("TransItem"));
            item.addTextElement(QStringLiteral("startframe"), frames(start));
            item.addTextElement(QStringLiteral("endframe"), frames(end));
            item.addTextElement(QStringLiteral("durationframe"), num(info.dur * 10));
            item.addTextElement(QStringLiteral("name"), shaderName(info.name));
            // The width as tenths of the duration, rounded: width 59 of dur 100 gives 5.9, written
            // as 6.
            item.addTextElement(QStringLiteral("ratio"), num(roundHalfAway(double(info.width) * 10.0 / double(info.dur))));
            item.addTextElement(QStringLiteral("fromUUid"), left ? uidText(*left) : QString());
            item.addTextElement(QStringLiteral("toUUid"), right ? uidText(*right) : QString());
        } catch (...) {
        }
    }
}

} // namespace

// A name's place in the array is its kind number. The switch in buildSlice, the material codes and
// the track order rely on these numbers, so reordering the array would mix up the kinds. The
// comparison is exact, including case.
int WorksConverterOrv1::typeNameToInt(const QString& name) {
    static const std::array<const char*, 5> names{"movie", "music", "image", "text", "mic"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (name == QLatin1String(names[i])) return int(i);
    }
    return -1;
}

// Strict: one part that is not "key:number" voids the whole rectangle, including the empty part
// after a trailing semicolon. For a repeated key the last value counts. The width and height are
// turned into edges, so "x:10;y:20;w:100;h:50" gives left 10, top 20, right 110, bottom 70.
std::optional<FileRect> WorksConverterOrv1::_readRect(const QString& text) {
    QHash<QString, double> values;
    for (const QString& part : text.split(QLatin1Char(';'))) {
        const QStringList pieces = part.split(QLatin1Char(':'));
        if (pieces.size() != 2) return std::nullopt;
        const auto number = parseDecimal(pieces[1]);
        if (!number) return std::nullopt;
        values.insert(pieces[0].trimmed(), *number);
    }
    for (const char* key : {"x", "y", "w", "h"}) {
        if (!values.contains(QString::fromLatin1(key))) return std::nullopt;
    }
    const double x = values[QStringLiteral("x")], y = values[QStringLiteral("y")];
    return FileRect{x, y, x + values[QStringLiteral("w")], y + values[QStringLiteral("h")]};
}

// As strict as _readRect; further numeric keys are tolerated, but x and y must both be there.
std::optional<QPointF> WorksConverterOrv1::_readPos(const QString& text) {
    QHash<QString, double> values;
    for (const QString& part : text.split(QLatin1Char(';'))) {
        const QStringList pieces = part.split(QLatin1Char(':'));
        if (pieces.size() != 2) return std::nullopt;
        const auto number = parseDecimal(pieces[1]);
        if (!number) return std::nullopt;
        values.insert(pieces[0].trimmed(), *number);
    }
    if (!values.contains(QStringLiteral("x")) || !values.contains(QStringLiteral("y"))) return std::nullopt;
    return QPointF(values[QStringLiteral("x")], values[QStringLiteral("y")]);
}

// Tolerant where _readRect is strict: a part it cannot use is passed over and the others are kept.
// A text that itself holds a colon makes three pieces and is passed over too. Keys are not
// trimmed, so they must match exactly.
QHash<QString, WorksConverterOrv1::MapValue> WorksConverterOrv1::_readMap(const QString& text) {
    QHash<QString, MapValue> map;
    for (const QString& part : withoutPrefix(text, QLatin1String("[map]{map}")).split(QLatin1Char(';'))) {
        const QStringList pieces = part.split(QLatin1Char(':'));
        if (pieces.size() != 2) continue;
        const QString& value = pieces[1];
        if (value.startsWith(QLatin1String("[qstr]"))) {
            // Six is the length of "[qstr]"; the integer branch below cuts the three characters of
            // "[i]". An integer that does not parse adds no entry, so it looks the same as a
            // missing key.
            map.insert(pieces[0], MapValue{value.mid(6), std::nullopt});
        } else if (value.startsWith(QLatin1String("[i]"))) {
            if (const auto integer = parseInteger(value.mid(3))) map.insert(pieces[0], MapValue{std::nullopt, integer});
        }
    }
    return map;
}

QByteArray WorksConverterOrv1::convertText(const QByteArray& bytes) {
    // The older editor wrote some "uid" elements as <uid {GUID}="{GUID}"/>; they become
    // <uid><key>{GUID}</key><value>{GUID}</value></uid>.
    static const QRegularExpression uidPattern(QString::fromLatin1(
        "<uid\\s+\\{([0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12})\\}=\""
        "\\{([0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12})\\}\"/>"));
    // Stateless decoding also reports a sequence cut off at the end of the bytes as an error, so
    // truncated UTF-8 is refused rather than passed on.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) return {};
    // Must run on the text before parsing: braces are not allowed in an XML attribute name, so the
    // old form is not well-formed XML. The two GUIDs are captured apart and need not be equal.
    text.replace(uidPattern, QString::fromLatin1("<uid><key>{\\1}</key><value>{\\2}</value></uid>"));
    try {
        const auto document = parseXml(text.toUtf8());
        if (!document) return {};
        const auto converted = convert(*document);
        if (!converted) return {};
        return toIndentedXml(*converted);
    } catch (const std::exception& e) {
        qDebug() << "convert orv1 error:" << e.what();
        return {};
    }
}

// Without a readable canvas the render section and the timeline are both missing, but the
// materials are still converted and a root is returned. The archive mark is carried over only when
// it is exactly "1".
std::optional<XmlElement> WorksConverterOrv1::convert(const XmlElement& document) {
    if (document.name != QLatin1String("DorvMVEditor")) return std::nullopt;
    XmlElement root(QStringLiteral("DorvEdit"));
    root.setAttribute(QStringLiteral("Version"), QStringLiteral("1.0.0"));
    if (document.attribute(QStringLiteral("archive")) == QStringLiteral("1")) {
        root.setAttribute(QStringLiteral("Archived"), QStringLiteral("1"));
    }
    const auto canvas = _buildRender(document, root);
    _buildResource(document, root);
    if (canvas) _buildTimeLine(document, root, *canvas);
    return root;
}

// Adds the "Render" element only after the rectangle has parsed. The size written is rounded,
// while the returned rectangle keeps its fractions for computing item positions.
std::optional<FileRect> WorksConverterOrv1::_buildRender(const XmlElement& document, XmlElement& root) {
    const XmlElement* element = path(&document, {"Preview", "ViewInfo", "canvas_rect"});
    if (!element) return std::nullopt;
    const auto rect = _readRect(element->text());
    if (!rect) return std::nullopt;
    XmlElement& scene = root.addElement(QStringLiteral("Render")).addElement(QStringLiteral("scene"));
    scene.addTextElement(QStringLiteral("width"), num(roundHalfAway(rect->width())));
    scene.addTextElement(QStringLiteral("height"), num(roundHalfAway(rect->height())));
    return rect;
}

// Reads the scene under "Resource", which is separate from the "Preview" scene used by the
// timeline and has its own version. Types are therefore decoded with the version found here.
void WorksConverterOrv1::_buildResource(const XmlElement& document, XmlElement& root) {
    const XmlElement* sceneModel = path(&document, {"Resource", "ViewModel", "DorvSceneModel"});
    const XmlElement* objectMgr = sceneModel ? sceneModel->child(QStringLiteral("ObjectMgr")) : nullptr;
    if (!objectMgr) return;
    const QString version = sceneModel->attribute(QStringLiteral("version")).value_or(kDefaultVersion);
    if (!knownVersion(version)) return;
    XmlElement& resource = root.addElement(QStringLiteral("Resource"));
    for (const XmlElement* object : objectMgr->children(QStringLiteral("Object"))) {
        // Added before the object is read, so each "Object" gives one "MaterialData". One that
        // fails or has an unhandled kind stays behind empty, unlike a timeline item, which is not
        // added at all.
        XmlElement& data = resource.addElement(QStringLiteral("MaterialData"));
        try {
            const QString uuid = object->childText(QStringLiteral("uuid")).value_or(QString());
            const auto typeText = object->childText(QStringLiteral("type"));
            if (!typeText) throw Skip();
            const int type = typeNumber(version, *typeText);
            if (type >= 0 && type <= 2) {
                // Indexed by the kind number: 0 movie gives "2", 1 music "16" and 2 image "1".
                // These are the same codes the timeline items use.
                static const char* const codes[] = {"2", "16", "1"};
                const QString url = object->childText(QStringLiteral("url")).value_or(QString());
                data.addTextElement(QStringLiteral("uuid"), uuid);
                data.addTextElement(QStringLiteral("type"), QString::fromLatin1(codes[type]));
                data.addTextElement(QStringLiteral("name"), pathFileName(url));
                data.addTextElement(QStringLiteral("draggable"), QStringLiteral("true"));
                data.addTextElement(QStringLiteral("path"), url);
            } else if (type == 3) {
                const auto name = object->childText(QStringLiteral("name"));
                const auto colorText = optionalValue(*object, "color");
                const auto content = optionalValue(*object, "content");
                const auto fontText = optionalValue(*object, "font");
                // The content must exist for the template to be accepted, although its text is not
                // written out.
                if (!name || !colorText || !content || !fontText) throw Skip();
                const QColor color = parseColor(withoutPrefix(*colorText, QLatin1String("[color]")));
                const auto font = str2FontInfo(withoutPrefix(*fontText, QLatin1String("[font]")));
                if (!font) continue;
                data.addTextElement(QStringLiteral("type"), QStringLiteral("8"));
                data.addTextElement(QStringLiteral("name"), *name);
                data.addTextElement(QStringLiteral("font"), fontToString(font->family, double(font->size), font->bold,
                                                                         font->italic, font->underline, font->strikeout));
                data.addTextElement(QStringLiteral("color"), colorToHexString(color));
            }
        } catch (...) {
            // Removes whatever was added before the failure, so no partly filled material remains.
            data.nodes.clear();
        }
    }
}

// Works in three stages: uid rows per kind from the tree, an index of the scene objects, then the
// output rows that join the two. An unknown tree version stops it before the "Timeline" element is
// added.
void WorksConverterOrv1::_buildTimeLine(const XmlElement& document, XmlElement& root, const FileRect& canvas) {
    const XmlElement* tree = path(&document, {"TimeLine", "PosCtrl", "Tree"});
    if (!tree) return;
    const QString treeVersion = tree->attribute(QStringLiteral("version")).value_or(kDefaultVersion);
    if (!knownVersion(treeVersion)) return;

    // Rows of uids per track kind (0 video, 1 music, 2 image, 3 text, 4 audio); a later group
    // of the same kind replaces an earlier one.
    std::map<int, std::vector<QStringList>> rowsByKind;
    const QString itemPath = QStringLiteral("/") + document.name + QStringLiteral("/TimeLine/PosCtrl/") + tree->name;
    for (const XmlElement* group : tree->children(QStringLiteral("Group"))) {
        const auto typeText = group->attribute(QStringLiteral("type"));
        if (!typeText) continue;
        const int kind = typeNumber(treeVersion, *typeText);
        if (kind < 0) continue;
        std::vector<QStringList> rows;
        for (const XmlElement* row : group->children(QStringLiteral("Row"))) {
            QStringList uids;
            for (const XmlElement* item : row->children(QStringLiteral("Item"))) {
                const auto uid = item->childText(QStringLiteral("uid"));
                if (!uid) {
                    Logger::writeLog(LogLevel::error, QStringLiteral("parse orv1 error at ") + itemPath + QLatin1Char('/') +
                                                          group->name + QLatin1Char('/') + row->name +
                                                          QLatin1Char('/') + item->name);
                    // Only this entry is lost; the rest of its row is still read.
                    continue;
                }
                uids.append(*uid);
            }
            // A row without usable items is kept, because the position in this list decides the
            // row number written later.
            rows.push_back(uids);
        }
        rowsByKind[kind] = std::move(rows);
    }

    // The timeline objects by key, in the order of their keys' first appearance.
    const XmlElement* sceneModel = path(&document, {"Preview", "ViewModel", "DorvSceneModel"});
    // The scene's version may differ from the tree's and is not checked by knownVersion. Any value
    // other than "1.2.0" makes typeNumber read the types as numbers.
    const QString sceneVersion =
        sceneModel ? sceneModel->attribute(QStringLiteral("version")).value_or(kDefaultVersion) : kDefaultVersion;
    std::vector<const XmlElement*> objects;
    QHash<QString, std::size_t> objectIndex;
    if (const XmlElement* objectMgr = sceneModel ? sceneModel->child(QStringLiteral("ObjectMgr")) : nullptr) {
        for (const XmlElement* object : objectMgr->children(QStringLiteral("Object"))) {
            // An object without "buddy_uid" is left out of the list altogether, so it can become
            // neither an item nor the neighbour of a transition.
            const auto buddy = optionalValue(*object, "buddy_uid");
            if (!buddy) continue;
            const QString key = withoutPrefix(*buddy, QLatin1String("[qstr]"));
            if (const auto it = objectIndex.constFind(key); it != objectIndex.constEnd()) {
                // A later object with the same key takes over the earlier one's slot, so the order
                // and the stored indexes remain valid.
                objects[*it] = object;
            } else {
                objectIndex.insert(key, objects.size());
                objects.push_back(object);
            }
        }
    }

    XmlElement& timeline = root.addElement(QStringLiteral("Timeline"));
    std::vector<_Orv1TransitionInfo> transitions;
    // Pairs of kind number and output type code, in the order the tracks are written: video,
    // image, music, recording, text.
    const std::array<std::pair<int, const char*>, 5> order{
        {{0, "2"}, {2, "1"}, {1, "16"}, {4, "4"}, {3, "8"}}};
    for (const auto& [kind, code] : order) {
        const auto it = rowsByKind.find(kind);
        // A kind without rows still gets one empty "classify" with row -1, so each of the five
        // types appears in the output.
        if (it == rowsByKind.end() || it->second.empty()) {
            XmlElement& classify = timeline.addElement(QStringLiteral("classify"));
            classify.setAttribute(QStringLiteral("type"), QString::fromLatin1(code));
            classify.setAttribute(QStringLiteral("row"), QStringLiteral("-1"));
            continue;
        }
        for (std::size_t j = 0; j < it->second.size(); ++j) {
            XmlElement& classify = timeline.addElement(QStringLiteral("classify"));
            classify.setAttribute(QStringLiteral("type"), QString::fromLatin1(code));
            // Rows count from -1: three rows are numbered -1, 0 and 1.
            classify.setAttribute(QStringLiteral("row"), num(std::int64_t(j) - 1));
            for (const QString& uid : it->second[j]) {
                // The uids in the rows refer to the objects' "buddy_uid", which is the key of this
                // index. A uid without an object is passed over.
                const auto found = objectIndex.constFind(uid);
                if (found == objectIndex.constEnd()) continue;
                auto more = buildSlice(classify, *objects[*found], canvas, sceneVersion);
                transitions.insert(transitions.end(), more.begin(), more.end());
            }
        }
    }
    // Runs after all rows, when the transitions are complete, and gets the whole object list, so a
    // neighbour is found whichever row it is in.
    buildTrans(timeline, transitions, objects);
}

} // namespace tressel
