#pragma once
// The GIF stickers: four kinds of simple drawn animations in six variants each.
#include <QImage>
#include <QList>
#include <QString>

namespace gen_stickers {

inline constexpr int kGifSize = 120;
inline constexpr int kGifFrames = 10;
inline constexpr int kGifDelayCentiseconds = 10;

// The kinds, in the order of the sticker library: arrowhead, bubble, click, thumbsup.
QList<QString> gifKinds();
// The frames of variant 1..6 of a kind.
QList<QImage> gifFrames(const QString& kind, int variant);

} // namespace gen_stickers
