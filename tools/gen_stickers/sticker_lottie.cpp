/*
 * Builds vector animations as Lottie JSON. Small helpers make properties, shapes, groups and
 * layers as QJson objects; each animation function combines them and passes its layers to
 * composition, which adds the canvas data and serialises through toJson. Coordinates inside a
 * layer are relative to its position, so shapes are mostly drawn around (0, 0) and the layer is
 * placed with at. In each list the earlier entry is painted on top: a stroke stands before its
 * fill, and a sky or face comes last.
 */
#include "sticker_lottie.h"

#include <QColor>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <cmath>
#include <QPointF>
#include <utility>

namespace gen_stickers {

namespace {

// The canvas is 200 by 200, so at(100, 100) centres a layer.
constexpr int kSize = 200;
// At this rate 60 frames last two seconds and 90 last three.
constexpr int kFrameRate = 30;

using Values = QList<double>;
using Keyframes = QList<std::pair<int, Values>>; // frame, value

// Compact JSON with "ty" first in every object: players read an object's type before the
// rest of it, and QJsonDocument would write the keys in alphabetical order.
QByteArray toJson(const QJsonValue& value) {
    // Recurses through objects and arrays; the scalar cases end the recursion.
    switch (value.type()) {
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        QStringList keys = object.keys();
        // keys() is sorted, so only "ty" has to move. removeOne returns false for objects without
        // it, and these keep their order.
        if (keys.removeOne(QStringLiteral("ty"))) keys.prepend(QStringLiteral("ty"));
        QByteArray out = "{";
        for (const QString& key : keys) {
            // A size above 1 means that something follows the opening bracket, so a comma is due.
            if (out.size() > 1) out += ',';
            out += toJson(QJsonValue(key)) + ':' + toJson(object.value(key));
        }
        return out + '}';
    }
    case QJsonValue::Array: {
        QByteArray out = "[";
        for (const QJsonValue& item : value.toArray()) {
            if (out.size() > 1) out += ',';
            out += toJson(item);
        }
        return out + ']';
    }
    case QJsonValue::Bool: return value.toBool() ? "true" : "false";
    // Ten significant digits keep the file short. A tiny value such as 60 * cos(pi / 2) comes out
    // with an exponent, which JSON allows.
    case QJsonValue::Double: return QByteArray::number(value.toDouble(), 'g', 10);
    case QJsonValue::String: {
        // A one-element array gives the string with JSON's own escaping.
        const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        // Cuts off the array's brackets and leaves the quoted string.
        return wrapped.mid(1, wrapped.size() - 2);
    }
    default: return "null";
    }
}

QJsonArray array(const Values& values) {
    QJsonArray a;
    for (double v : values) a.append(v);
    return a;
}

// A constant property: "a" 0 says not animated and "k" holds the value. The overloads take a list
// or a number; a plain int goes to the double one.
QJsonObject fixed(const QJsonValue& value) { return {{"a", 0}, {"k", value}}; }
QJsonObject fixed(const Values& values) { return fixed(QJsonValue(array(values))); }
QJsonObject fixed(double value) { return fixed(QJsonValue(value)); }

// An animated property with eased keyframes.
QJsonObject animated(const Keyframes& keys) {
    QJsonArray k;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        QJsonObject key{{"t", keys[i].first}, {"s", array(keys[i].second)}};
        // The tangents shape the way to the next keyframe, so the last key has none. With x 0.5
        // and y 0 or 1 the motion starts and ends slowly; keys at 0, 30 and 60 give two eased
        // stretches.
        if (i + 1 < keys.size()) {
            key["i"] = QJsonObject{{"x", QJsonArray{0.5}}, {"y", QJsonArray{1}}};
            key["o"] = QJsonObject{{"x", QJsonArray{0.5}}, {"y", QJsonArray{0}}};
        }
        k.append(key);
    }
    return {{"a", 1}, {"k", k}};
}

// Lottie colours use channels from 0 to 1; the fourth is alpha.
QJsonArray colour(const QColor& c) { return {c.redF(), c.greenF(), c.blueF(), 1}; }

QJsonObject fill(const QColor& c) {
    return {{"ty", "fl"}, {"c", fixed(QJsonValue(colour(c)))}, {"o", fixed(100)}, {"r", 1}};
}

// Both "lc" and "lj" at 2 mean round caps and joins.
QJsonObject stroke(const QColor& c, double width) {
    return {{"ty", "st"}, {"c", fixed(QJsonValue(colour(c)))}, {"o", fixed(100)}, {"w", fixed(width)},
            {"lc", 2}, {"lj", 2}};
}

// x and y give the centre and w and h the full size, not the radii; rect works the same way.
QJsonObject ellipse(double x, double y, double w, double h) {
    return {{"ty", "el"}, {"d", 1}, {"p", fixed({x, y})}, {"s", fixed({w, h})}};
}

QJsonObject rect(double x, double y, double w, double h, double radius) {
    return {{"ty", "rc"}, {"d", 1}, {"p", fixed({x, y})}, {"s", fixed({w, h})}, {"r", fixed(radius)}};
}

QJsonObject star(double outer, double inner, int points) {
    return {{"ty", "sr"}, {"sy", 1}, {"d", 1}, {"pt", fixed(points)}, {"p", fixed({0, 0})}, {"r", fixed(0)},
            {"ir", fixed(inner)}, {"is", fixed(0)}, {"or", fixed(outer)}, {"os", fixed(0)}};
}

// at is a point in the group's coordinates. Zero tangents on both ends of an edge make it
// straight, which polygon relies on.
struct Vertex {
    QPointF at;
    QPointF in;  // tangent, relative to the vertex
    QPointF out; // tangent, relative to the vertex
};

// "v", "i" and "o" are parallel arrays, so each vertex must add one entry to all three.
QJsonObject path(const QList<Vertex>& vertices, bool closed) {
    QJsonArray v, i, o;
    for (const Vertex& p : vertices) {
        v.append(QJsonArray{p.at.x(), p.at.y()});
        i.append(QJsonArray{p.in.x(), p.in.y()});
        o.append(QJsonArray{p.out.x(), p.out.y()});
    }
    return {{"ty", "sh"}, {"d", 1}, {"ks", fixed(QJsonValue(QJsonObject{{"c", closed}, {"v", v}, {"i", i}, {"o", o}}))}};
}

QJsonObject polygon(const QList<QPointF>& points) {
    QList<Vertex> vertices;
    for (const QPointF& p : points) vertices.append({p, {}, {}});
    return path(vertices, true);
}

// The defaults change nothing: scale and opacity are percentages. Position and scale have two
// components here, as groups need; layers start from at, which gives three.
struct Transform {
    QJsonObject position = fixed({0, 0});
    QJsonObject scale = fixed({100, 100});
    QJsonObject rotation = fixed(0);
    QJsonObject opacity = fixed(100);
};

// The transform goes in as the last item, where players expect it. items is a copy, so the
// caller's array stays as it was.
QJsonObject group(QJsonArray items, const Transform& t = {}) {
    items.append(QJsonObject{{"ty", "tr"}, {"p", t.position}, {"a", fixed({0, 0})}, {"s", t.scale},
                             {"r", t.rotation}, {"o", t.opacity}});
    return {{"ty", "gr"}, {"it", items}};
}

// One entry of the composition's layer list; its transform moves all its shapes together.
struct Layer {
    QString name;
    QJsonArray shapes; // groups, first drawn on top
    Transform transform;
};

// Numbers the layers from 1 in list order. Each one is a shape layer ("ty" 4) that lives from
// frame 0 to frames, so keyframes should end at frames for the motion to fill the loop.
QByteArray composition(const QString& name, int frames, const QList<Layer>& layers) {
    QJsonArray layerArray;
    int index = 1;
    for (const Layer& l : layers) {
        // The anchor is the layer's origin, so scaling and rotation turn around the point given to
        // at.
        auto ks = QJsonObject{{"o", l.transform.opacity}, {"r", l.transform.rotation}, {"a", fixed({0, 0, 0})}};
        // Layer positions and scales have three components; the shapes inside use two.
        QJsonObject p = l.transform.position;
        QJsonObject s = l.transform.scale;
        ks["p"] = p;
        ks["s"] = s;
        layerArray.append(QJsonObject{{"ddd", 0}, {"ind", index++}, {"ty", 4}, {"nm", l.name}, {"sr", 1},
                                      {"ks", ks}, {"ao", 0}, {"shapes", l.shapes}, {"ip", 0}, {"op", frames},
                                      {"st", 0}, {"bm", 0}});
    }
    const QJsonObject root{{"v", "5.7.4"}, {"fr", kFrameRate}, {"ip", 0}, {"op", frames}, {"w", kSize},
                           {"h", kSize}, {"nm", name}, {"ddd", 0}, {"assets", QJsonArray{}}, {"layers", layerArray}};
    return toJson(root);
}

// Sets scale as well as position, because both need a third component on a layer. Code that
// animates one of them must pass three values per key too.
Transform at(double x, double y) {
    Transform t;
    t.position = fixed({x, y, 0});
    t.scale = fixed({100, 100, 100});
    return t;
}

const QColor kYellow(255, 204, 51);
const QColor kDark(68, 45, 30);

// A round yellow face with the features given, centred on the layer.
QJsonObject face() { return group({ellipse(0, 0, 150, 150), stroke(kDark, 5), fill(kYellow)}); }

QByteArray explodingStar() {
    Transform t = at(100, 100);
    t.scale = animated({{0, {10, 10, 100}}, {30, {120, 120, 100}}, {60, {10, 10, 100}}});
    // 144 degrees is two fifths of a turn, so the five-pointed star ends looking as it began and
    // the loop shows no jump.
    t.rotation = animated({{0, {0}}, {60, {144}}});
    Transform sparks = at(100, 100);
    sparks.scale = animated({{0, {40, 40, 100}}, {45, {150, 150, 100}}, {60, {40, 40, 100}}});
    // The sparks are fully faded at frame 45, just when they are at their largest.
    sparks.opacity = animated({{0, {100}}, {45, {0}}, {60, {100}}});
    QJsonArray dots;
    for (int i = 0; i < 8; ++i) {
        // Eight dots, 45 degrees apart, at radius 60. Scaling the layer to 150 percent carries
        // them out to 90 as well as enlarging them.
        const double a = i * M_PI / 4;
        dots.append(group({ellipse(60 * std::cos(a), 60 * std::sin(a), 14, 14), fill(QColor(255, 120, 0))}));
    }
    return composition("1643-exploding-star", 60,
                       {{"star", {group({star(60, 26, 5), stroke(QColor(230, 90, 0), 4), fill(kYellow)})}, t},
                        {"sparks", dots, sparks}});
}

QByteArray partyingFace() {
    Transform bob = at(100, 110);
    bob.rotation = animated({{0, {-8}}, {30, {8}}, {60, {-8}}});
    // Used by a group inside the face layer, hence two components; the hat therefore bobs along
    // with the face.
    Transform hat;
    hat.position = fixed({-30, -70});
    hat.rotation = fixed(-25);
    const QJsonArray features{
        group({polygon({{0, -45}, {-25, 10}, {25, 10}}), stroke(kDark, 4), fill(QColor(153, 51, 255))}, hat),
        group({ellipse(-28, -15, 18, 26), fill(kDark)}),
        group({ellipse(28, -15, 18, 26), fill(kDark)}),
        group({path({{{-35, 25}, {0, 0}, {10, 20}}, {{35, 25}, {-10, 20}, {0, 0}}}, false), stroke(kDark, 6)}),
        face()};
    Transform confetti = at(100, 100);
    confetti.rotation = animated({{0, {0}}, {60, {90}}});
    QJsonArray bits;
    const QColor colours[] = {QColor(255, 51, 102), QColor(0, 153, 255), QColor(51, 204, 51)};
    for (int i = 0; i < 6; ++i) {
        const double a = i * M_PI / 3;
        // The colour repeats every three pieces, so opposite pieces, such as 0 and 3, match.
        bits.append(group({rect(88 * std::cos(a), 88 * std::sin(a), 10, 18, 2), fill(colours[i % 3])}));
    }
    return composition("27746-joypixels-partying-face-emoji-animation", 60,
                       {{"face", features, bob}, {"confetti", bits, confetti}});
}

QByteArray mountain() {
    // The position is replaced on the next line; at is called for its three-component scale.
    Transform sun = at(140, 0);
    sun.position = animated({{0, {140, 120, 0}}, {45, {140, 55, 0}}, {90, {140, 120, 0}}});
    const QJsonArray range{
        group({polygon({{-100, 60}, {-30, -40}, {40, 60}}), fill(QColor(90, 110, 130))}),
        group({polygon({{-60, 60}, {30, -70}, {100, 60}}), fill(QColor(70, 85, 105))}),
        group({polygon({{30, -70}, {12, -44}, {48, -44}}), fill(QColor(255, 255, 255))}),
    };
    // The mountains come before the sun, so they cover it. At frames 0 and 90 its centre is at y
    // 120, where the disc of radius 22 is wholly hidden; at frame 45 it stands at y 55, beside the
    // peak.
    return composition("a_mountain", 90,
                       {{"mountains", range, at(100, 120)},
                        {"sun", {group({ellipse(0, 0, 44, 44), fill(QColor(255, 170, 0))})}, sun},
                        {"sky", {group({rect(0, 0, 200, 200, 24), fill(QColor(170, 215, 255))})}, at(100, 100)}});
}

QByteArray shock() {
    Transform mouth;
    mouth.position = fixed({0, 35});
    // The mouth opens more in height than in width, to 130 against 110 percent at frame 20, then
    // closes slowly until the loop ends.
    mouth.scale = animated({{0, {60, 60}}, {20, {110, 130}}, {60, {60, 60}}});
    Transform shake = at(100, 100);
    // Shakes 6 units to either side within the first 15 frames. The equal keys at 15 and 60 hold
    // the face still for the rest.
    shake.position = animated({{0, {100, 100, 0}}, {5, {94, 100, 0}}, {10, {106, 100, 0}}, {15, {100, 100, 0}},
                               {60, {100, 100, 0}}});
    // First listed is drawn on top: pupils over the eyes, everything over the face.
    const QJsonArray features{group({ellipse(-30, -20, 8, 8), fill(kDark)}),
                              group({ellipse(30, -20, 8, 8), fill(kDark)}),
                              group({ellipse(0, 0, 30, 40), fill(kDark)}, mouth),
                              group({ellipse(-30, -20, 26, 30), stroke(kDark, 4), fill(Qt::white)}),
                              group({ellipse(30, -20, 26, 30), stroke(kDark, 4), fill(Qt::white)}),
                              face()};
    return composition("emoji_shock", 60, {{"face", features, shake}});
}

QByteArray wink() {
    Transform eye;
    // The position sits on the eye and its ellipse is drawn at (0, 0), so the eye flattens around
    // its own centre. The other eye never moves and has its place in the ellipse itself.
    eye.position = fixed({30, -18});
    // Height falls to 10 percent by frame 20, holds until 35 and is back at 50; width stays the
    // same.
    eye.scale = animated({{0, {100, 100}}, {20, {100, 10}}, {35, {100, 10}}, {50, {100, 100}}, {60, {100, 100}}});
    const QJsonArray features{
        group({ellipse(0, 0, 18, 26), fill(kDark)}, eye),
        group({ellipse(-30, -18, 18, 26), fill(kDark)}),
        group({path({{{-40, 25}, {0, 0}, {15, 25}}, {{40, 25}, {-15, 25}, {0, 0}}}, false), stroke(kDark, 6)}),
        face()};
    return composition("emoji_wink", 60, {{"face", features, at(100, 100)}});
}

QByteArray heart() {
    Transform beat = at(100, 100);
    // Two beats, the second weaker (125, then 118 percent), followed by a rest from frame 40.
    beat.scale = animated({{0, {100, 100, 100}}, {10, {125, 125, 100}}, {20, {100, 100, 100}}, {30, {118, 118, 100}},
                           {40, {100, 100, 100}}, {60, {100, 100, 100}}});
    // Runs from the bottom tip to the left side, the upper dip and the right side. An edge bends
    // by the out tangent of its start and the in tangent of its end: the first has control points
    // (-20, 25) and (-45, 10). The right side mirrors the left with in and out swapped.
    const QList<Vertex> shape{{{0, 45}, {20, -20}, {-20, -20}},
                              {{-45, -10}, {0, 20}, {0, -30}},
                              {{0, -25}, {-10, -30}, {10, -30}},
                              {{45, -10}, {0, -30}, {0, 20}}};
    return composition("heart", 60,
                       {{"heart", {group({path(shape, true), stroke(QColor(180, 20, 50), 4), fill(QColor(235, 40, 80))})},
                         beat}});
}

QByteArray imprint() {
    QList<Layer> layers;
    for (int ring = 0; ring < 3; ++ring) {
        Transform t = at(100, 100);
        // Rings start 10 frames apart and grow for 30, so the last runs from 20 to 50 and waits at
        // 10 percent until then. A fourth ring would reach full size at 60 and clash with the
        // closing key, so more rings need new timing.
        const int start = ring * 10;
        t.scale = animated({{start, {10, 10, 100}}, {start + 30, {100, 100, 100}}, {60, {100, 100, 100}}});
        t.opacity = animated({{start, {100}}, {start + 30, {0}}, {60, {0}}});
        layers.append({"ring", {group({ellipse(0, 0, 160, 160), stroke(QColor(0, 153, 255), 8)})}, t});
    }
    layers.append({"dot", {group({ellipse(0, 0, 64, 64), fill(QColor(0, 102, 204))})}, at(100, 100)});
    return composition("imprint", 60, layers);
}

QByteArray like() {
    Transform pop = at(100, 105);
    // Grows past full size to 115 percent and settles at 100 by frame 22, while the tilt
    // overshoots to 8 degrees in step; the rest of the loop is still.
    pop.scale = animated({{0, {70, 70, 100}}, {12, {115, 115, 100}}, {22, {100, 100, 100}}, {60, {100, 100, 100}}});
    pop.rotation = animated({{0, {-20}}, {12, {8}}, {22, {0}}, {60, {0}}});
    const QColor blue(30, 110, 230);
    // The fist comes before the thumb and covers its lower end: the thumb reaches down to y 0
    // while the fist starts at -12.
    const QJsonArray hand{group({rect(-50, 18, 24, 60, 4), fill(blue.darker(140))}),
                          group({rect(8, 18, 70, 60, 14), stroke(Qt::white, 4), fill(blue)}),
                          group({rect(-2, -25, 26, 50, 13), stroke(Qt::white, 4), fill(blue)})};
    return composition("like", 60, {{"hand", hand, pop}});
}

QByteArray landscape() {
    Transform plane = at(0, 60);
    // At -40 the nose is at x -10, and at 240 the tail is at 215. Both lie outside the canvas, so
    // the jump back to the start is not seen.
    plane.position = animated({{0, {-40, 60, 0}}, {90, {240, 45, 0}}});
    QList<Layer> layers;
    layers.append({"plane",
                   {group({polygon({{30, 0}, {-25, -8}, {-25, 8}}), fill(Qt::white)}),
                    group({polygon({{0, 0}, {-14, -24}, {-6, 0}}), fill(QColor(220, 60, 60))}),
                    group({polygon({{0, 0}, {-14, 18}, {-6, 0}}), fill(QColor(220, 60, 60))})},
                   plane});
    for (int c = 0; c < 2; ++c) {
        Transform cloud = at(0, 0);
        const double y = 40 + c * 35;
        // The .0 keeps the sum a double; an int computed at run time would be a narrowing error
        // inside these braces. The clouds fly at y 40 and 75.
        cloud.position = animated({{0, {230.0 - c * 100, y, 0}}, {90, {-30.0 - c * 100, y, 0}}});
        layers.append({"cloud",
                       {group({ellipse(0, 0, 50, 26), fill(Qt::white)}),
                        group({ellipse(14, -10, 30, 26), fill(Qt::white)})},
                       cloud});
    }
    Transform hills = at(100, 180);
    // Sways 20 units to the left and back. The two ellipses together span x -60 to 290, or -80 to
    // 270 at the far end, wider than the canvas both times.
    hills.position = animated({{0, {100, 180, 0}}, {45, {80, 180, 0}}, {90, {100, 180, 0}}});
    layers.append({"hills",
                   {group({ellipse(-60, 0, 200, 90), fill(QColor(60, 170, 80))}),
                    group({ellipse(80, 10, 220, 80), fill(QColor(40, 140, 60))})},
                   hills});
    layers.append({"sky", {group({rect(0, 0, 200, 200, 0), fill(QColor(140, 200, 255))})}, at(100, 100)});
    return composition("looping_landscape_+_plane_+_clouds", 90, layers);
}

QByteArray startsTransparent() {
    Transform t = at(100, 100);
    // Opacity is 0 at both ends, so the first frame shows nothing and the loop closes unseen.
    // There is no background layer to hide that.
    t.opacity = animated({{0, {0}}, {30, {100}}, {60, {0}}});
    t.scale = animated({{0, {60, 60, 100}}, {30, {100, 100, 100}}, {60, {60, 60, 100}}});
    return composition("starts_transparent", 60,
                       {{"circle", {group({ellipse(0, 0, 140, 140), stroke(QColor(255, 255, 255), 6),
                                           fill(QColor(255, 102, 0))})},
                         t}});
}

} // namespace

// The generator uses these names as file names and passes each to lottieJson, so a new entry needs
// a branch there.
QList<QString> lottieNames() {
    return {QStringLiteral("1643-exploding-star"),
            QStringLiteral("27746-joypixels-partying-face-emoji-animation"),
            QStringLiteral("a_mountain"),
            QStringLiteral("emoji_shock"),
            QStringLiteral("emoji_wink"),
            QStringLiteral("heart"),
            QStringLiteral("imprint"),
            QStringLiteral("like"),
            QStringLiteral("looping_landscape_+_plane_+_clouds"),
            QStringLiteral("starts_transparent")};
}

// Matches the exact name, case included. An unknown name gives empty bytes, not an error, and the
// generator would write them as an empty file.
QByteArray lottieJson(const QString& name) {
    if (name == QLatin1String("1643-exploding-star")) return explodingStar();
    if (name == QLatin1String("27746-joypixels-partying-face-emoji-animation")) return partyingFace();
    if (name == QLatin1String("a_mountain")) return mountain();
    if (name == QLatin1String("emoji_shock")) return shock();
    if (name == QLatin1String("emoji_wink")) return wink();
    if (name == QLatin1String("heart")) return heart();
    if (name == QLatin1String("imprint")) return imprint();
    if (name == QLatin1String("like")) return like();
    if (name == QLatin1String("looping_landscape_+_plane_+_clouds")) return landscape();
    if (name == QLatin1String("starts_transparent")) return startsTransparent();
    return {};
}

} // namespace gen_stickers
