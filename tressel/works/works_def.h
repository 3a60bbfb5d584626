#pragma once
// Value formats of the project file, shared by the writer, the reader and the converter of
// the older format: colours, fonts, rectangles, sizes, rotations and the frame grid of times.
//
// Numbers read from a file go through parseInteger/parseDecimal, which refuse anything that
// does not fit in a 64-bit integer or a finite double, so a hostile file cannot overflow the
// time arithmetic. Pure functions, any thread.
#include <QColor>
#include <QString>
#include <cstdint>
#include <optional>
#include <stdexcept>

namespace tressel {

// The largest magnitude of a time (in frames or milliseconds) that a file may hold: about
// thirty years, far beyond any project, and far from overflowing the conversions.
inline constexpr std::int64_t kMaxFileTime = 100'000'000'000LL;

// The longest project a file may hold, in milliseconds: a day. Playback, export and the
// timeline walk a project to its end; a longer one is refused like a damaged file.
inline constexpr std::int64_t kMaxProjectLength = 24LL * 60 * 60 * 1000;

// Milliseconds to frames of the 30-per-second grid, 3 frames per 100 ms.
std::int64_t msToFrames(std::int64_t ms);
// Frames back to milliseconds (k*100 + 0, 33 or 66).
std::int64_t framesToMs(std::int64_t frames);

// Rounds to the nearest whole number, halves away from zero; non-finite values give 0.
std::int64_t roundHalfAway(double value);

// "#RRGGBB" in upper case; each component rounded from 0..1 times 255, kept to its low 8 bits.
QString colorToHexString(const QColor& color);
// "#RRGGBB", "RRGGBB" (opaque) or "AARRGGBB"; other lengths are the number they spell.
// Throws std::invalid_argument for text that is not hexadecimal.
QColor parseColor(const QString& text);

// The ten comma-separated fields of a font.
QString fontToString(const QString& family, double size, bool bold, bool italic, bool underline, bool strikeOut);

struct FontInfo {
    QString family;
    std::int64_t size = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeout = false;
    bool operator==(const FontInfo&) const = default;
};
// Nothing unless the text has exactly ten fields with integers where the reader looks.
std::optional<FontInfo> str2FontInfo(const QString& text);

// "x: X, y: Y, width: W, height: H", each rounded.
QString rectToString(double x, double y, double width, double height);
// "width: W, height: H", each rounded.
QString sizeToString(double width, double height);
// Whole degrees in 0..360 of a rotation in radians.
QString rotationToString(double radians);

// An integer as a file writes it: optional blanks and sign around decimal digits; nothing for
// any other text or a value beyond 64 bits.
std::optional<std::int64_t> parseInteger(const QString& text);
// A finite decimal number of at most 1e12 in magnitude; nothing otherwise.
std::optional<double> parseDecimal(const QString& text);

// A rectangle of a project file: left, top, right, bottom.
struct FileRect {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
    double width() const { return right - left; }
    double height() const { return bottom - top; }
    bool operator==(const FileRect&) const = default;
};

// The last component of a path, with "/" or "\\" as separator.
QString pathFileName(const QString& path);
// That component without its extension (from its last dot; a leading dot does not count).
QString pathStem(const QString& path);
// That component's extension with its dot, as written; empty without one.
QString pathExtension(const QString& path);

// "x: 1, y: 2, width: 3, height: 4" with the keys in any order; nothing when a key is missing
// or a number does not parse.
std::optional<FileRect> readRect(const QString& text);

// A new "{uuid}" in lower case.
QString newBracedUuid();

} // namespace tressel
