#pragma once
// WorksConverterOrv1: builds the ".orv2" document of a project of the older editor (".orv").
//
// Carried over: the canvas size, the materials and subtitle templates, the timeline rows with
// their video, image, music, recording and text items, and the transitions attached to image
// items. Whatever cannot be read is left out one element at a time; only an "Item" without
// "uid" is logged. The functions are static and keep no state; any thread.
#include <QHash>
#include <QPointF>
#include <QString>
#include <optional>
#include <vector>

#include "tressel/works/works_def.h"
#include "tressel/works/xml_element.h"

namespace tressel {

// One transition found on an image item.
struct _Orv1TransitionInfo {
    QString name;
    QString from;
    QString to;
    std::int64_t dur = 0;   // tens of milliseconds
    std::int64_t width = 0; // places the transition against its left neighbour
};

class WorksConverterOrv1 {
public:
    // The ".orv2" text of an ".orv" file's bytes in indented form: the uid elements repaired,
    // parsed, converted and serialised; empty when any step fails.
    static QByteArray convertText(const QByteArray& bytes);
    // The new root "DorvEdit", or nothing when the document's root is not "DorvMVEditor".
    static std::optional<XmlElement> convert(const XmlElement& document);

    // "x:1;y:2;w:3;h:4" (any order, blanks around keys and values); nothing when invalid.
    static std::optional<FileRect> _readRect(const QString& text);
    // "x:1;y:2".
    static std::optional<QPointF> _readPos(const QString& text);
    // "[map]{map}key:[qstr]text;key:[i]12"; values of other kinds are skipped.
    struct MapValue {
        std::optional<QString> text;
        std::optional<std::int64_t> integer;
    };
    static QHash<QString, MapValue> _readMap(const QString& text);
    // "movie" 0, "music" 1, "image" 2, "text" 3, "mic" 4; -1 for any other name.
    static int typeNameToInt(const QString& name);

private:
    static std::optional<FileRect> _buildRender(const XmlElement& document, XmlElement& root);
    static void _buildResource(const XmlElement& document, XmlElement& root);
    static void _buildTimeLine(const XmlElement& document, XmlElement& root, const FileRect& canvas);
};

} // namespace tressel
