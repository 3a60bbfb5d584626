/*
 * Converts between the text forms of project files and plain values: times and frames, colours,
 * fonts, rectangles, numbers and paths. Writers round to whole numbers through one shared rounding
 * function. Most parsers return nothing on malformed text, while the colour parser throws, so its
 * callers need a handler. The number parsers carry the range checks that the rectangle and font
 * parsers rely on.
 */
#include "tressel/works/works_def.h"

#include <QHash>
#include <QStringList>
#include <QUuid>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace tressel {

namespace {

// For a positive b the result lies in 0 to b - 1 even when a is negative: -1 and 100 give 99,
// where % alone would give -1.
std::int64_t floorMod(std::int64_t a, std::int64_t b) {
    const std::int64_t r = a % b;
    return r < 0 ? r + b : r;
}

// The mask keeps the low byte, so the result is two digits whatever the input.
QString hexByte(std::int64_t value) {
    return QStringLiteral("%1").arg(static_cast<unsigned>(value & 0xFF), 2, 16, QLatin1Char('0')).toUpper();
}

} // namespace

// Counts three frames per 100 ms in integers, so no rounding error builds up over long times: 250
// ms gives 2 * 3 + 50 / 33 = 7 frames.
std::int64_t msToFrames(std::int64_t ms) { return (ms / 100) * 3 + floorMod(ms, 100) / 33; }

// Gives 33 ms to each frame beyond a full group of three: 7 frames give 2 * 100 + 33 = 233 ms,
// which msToFrames turns back into 7.
std::int64_t framesToMs(std::int64_t frames) { return (frames / 3) * 100 + floorMod(frames, 3) * 33; }

std::int64_t roundHalfAway(double value) {
    if (!std::isfinite(value)) return 0;
    // std::round rounds halves away from zero; the clamp keeps the cast defined.
    const double rounded = std::round(value);
    // Values near the 64-bit limits are replaced by the limit, since casting a double outside the
    // range is undefined.
    if (rounded >= 9.2e18) return INT64_MAX;
    if (rounded <= -9.2e18) return INT64_MIN;
    return static_cast<std::int64_t>(rounded);
}

// The alpha is not written, so a colour read with transparency loses it here.
QString colorToHexString(const QColor& color) {
    return QLatin1Char('#') + hexByte(roundHalfAway(color.redF() * 255.0)) +
           hexByte(roundHalfAway(color.greenF() * 255.0)) + hexByte(roundHalfAway(color.blueF() * 255.0));
}

// Reads AARRGGBB with or without "#"; six digits get an opaque alpha, so "FF0000" is read as
// "FFFF0000". Throws std::invalid_argument on anything that is not plain hexadecimal. The separate
// digit check refuses forms the Qt conversion may accept, such as a "0x" prefix.
QColor parseColor(const QString& text) {
    QString hex = text.startsWith(QLatin1Char('#')) ? text.mid(1) : text;
    if (hex.size() == 6) hex.prepend(QStringLiteral("FF"));
    bool ok = false;
    const qulonglong value = hex.toULongLong(&ok, 16);
    const bool plainHex = !hex.isEmpty() && std::all_of(hex.begin(), hex.end(), [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
               (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
    });
    if (!ok || !plainHex) throw std::invalid_argument("not a hexadecimal colour: " + text.toStdString());
    QColor color;
    color.setRgbF(float(((value >> 16) & 0xFF) / 255.0), float(((value >> 8) & 0xFF) / 255.0),
                  float((value & 0xFF) / 255.0), float(((value >> 24) & 0xFF) / 255.0));
    return color;
}

// Writes ten comma-separated fields in the order str2FontInfo expects. A family name containing a
// comma would add a field and make the text unreadable there.
QString fontToString(const QString& family, double size, bool bold, bool italic, bool underline, bool strikeOut) {
    const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    return QStringList{family,
                       QString::number(roundHalfAway(size)),
                       QStringLiteral("-1"),
                       QStringLiteral("5"),
                       bold ? QStringLiteral("75") : QStringLiteral("50"),
                       flag(italic),
                       flag(underline),
                       flag(strikeOut),
                       QStringLiteral("0"),
                       QStringLiteral("0")}
        .join(QLatin1Char(','));
}

std::optional<FontInfo> str2FontInfo(const QString& text) {
    const QStringList fields = text.split(QLatin1Char(','));
    if (fields.size() != 10) return std::nullopt;
    const auto size = parseInteger(fields[1]);
    const auto weight = parseInteger(fields[4]);
    const auto italic = parseInteger(fields[5]);
    const auto underline = parseInteger(fields[6]);
    const auto strikeout = parseInteger(fields[7]);
    if (!size || !weight || !italic || !underline || !strikeout) return std::nullopt;
    // Bold means a weight of exactly 75, and the flags must be exactly 1; other integers read as
    // off.
    return FontInfo{fields[0], *size, *weight == 75, *italic == 1, *underline == 1, *strikeout == 1};
}

// Each number is rounded on its own. The text can be read back by readRect, which returns edges
// instead of a width and height.
QString rectToString(double x, double y, double width, double height) {
    return QStringLiteral("x: %1, y: %2, width: %3, height: %4")
        .arg(roundHalfAway(x))
        .arg(roundHalfAway(y))
        .arg(roundHalfAway(width))
        .arg(roundHalfAway(height));
}

QString sizeToString(double width, double height) {
    return QStringLiteral("width: %1, height: %2").arg(roundHalfAway(width)).arg(roundHalfAway(height));
}

QString rotationToString(double radians) {
    std::int64_t degrees = roundHalfAway(radians * 180.0 / std::numbers::pi);
    // Adds one full turn to a negative angle: -90 degrees is written as 270.
    if (degrees < 0) degrees += 360;
    return QString::number(degrees);
}

// Accepts ASCII digits with one optional leading sign and blanks around them. A lone sign passes
// the loop but fails the conversion, as does a number beyond 64 bits.
std::optional<std::int64_t> parseInteger(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    for (qsizetype i = 0; i < trimmed.size(); ++i) {
        const QChar c = trimmed[i];
        const bool sign = i == 0 && (c == QLatin1Char('-') || c == QLatin1Char('+'));
        if (!sign && !(c >= QLatin1Char('0') && c <= QLatin1Char('9'))) return std::nullopt;
    }
    bool ok = false;
    const qlonglong value = trimmed.toLongLong(&ok, 10);
    if (!ok) return std::nullopt;
    return value;
}

std::optional<double> parseDecimal(const QString& text) {
    const QString trimmed = text.trimmed();
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    // The limit of 1e12 keeps sums such as x plus width far from overflow; infinities and NaN are
    // refused too.
    if (!ok || !std::isfinite(value) || std::abs(value) > 1e12) return std::nullopt;
    return value;
}

QString pathFileName(const QString& path) {
    // Accepts both kinds of separator. With neither present cut is -1, so the whole text is the
    // name.
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

QString pathStem(const QString& path) {
    const QString name = pathFileName(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot in first place does not start an extension, so ".config" is all stem; "a.tar.gz" has
    // the stem "a.tar" and the extension ".gz".
    return dot > 0 ? name.left(dot) : name;
}

QString pathExtension(const QString& path) {
    const QString name = pathFileName(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.mid(dot) : QString();
}

// The comma-separated counterpart of the older format's rectangle, just as strict: "x: 10, y: 20,
// width: 100, height: 50" gives the edges 10, 20, 110 and 70.
std::optional<FileRect> readRect(const QString& text) {
    QHash<QString, double> values;
    for (const QString& part : text.split(QLatin1Char(','))) {
        const QStringList pieces = part.split(QLatin1Char(':'));
        if (pieces.size() != 2) return std::nullopt;
        const auto number = parseDecimal(pieces[1]);
        if (!number) return std::nullopt;
        values.insert(pieces[0].trimmed(), *number);
    }
    const QString keys[] = {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("width"), QStringLiteral("height")};
    for (const QString& key : keys) {
        if (!values.contains(key)) return std::nullopt;
    }
    const double x = values[keys[0]], y = values[keys[1]];
    return FileRect{x, y, x + values[keys[2]], y + values[keys[3]]};
}

QString newBracedUuid() { return QUuid::createUuid().toString(QUuid::WithBraces); }

} // namespace tressel
