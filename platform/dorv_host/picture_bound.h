#pragma once
// The one bound on the size of every picture the program and its host decode or draw: images,
// sticker frames and previews, video frames and text images. Sizes read from a file are
// untrusted, so they are compared in 64 bits, as they were read, before anything is allocated
// or multiplied; a file declaring more is refused like a damaged one.
#include <cstdint>

namespace dorv {

// The largest width and height of a picture.
inline constexpr std::int64_t kMaxPictureSide = 8192;

// True when a picture of width x height may be decoded: neither side negative nor larger than
// kMaxPictureSide. An empty picture passes; callers treat it as "nothing to show" themselves.
constexpr bool pictureSizeWithinBound(std::int64_t width, std::int64_t height) {
    return width >= 0 && height >= 0 && width <= kMaxPictureSide && height <= kMaxPictureSide;
}

} // namespace dorv
