#pragma once
// FrameConverter: turns decoded pictures into the planes the host hands out.
//
// Planar 4:2:0 BT.709 limited-range pictures are copied plane by plane (the editor draws them
// with its BT.709 shader); everything else (alpha, palettes, other subsamplings or matrices) is
// converted to RGBA with libswscale, honouring the picture's own matrix and range.
#include "platform/dorv_host/av_util.h"

namespace dorv {

// Whether pictures of this format and colour description can be handed out as I420 planes.
// Untagged pictures follow the usual convention: BT.709 from 720 lines up, BT.601 below.
bool isI420Bt709(AVPixelFormat format, AVColorSpace space, AVColorRange range, int height);

class FrameConverter {
public:
    // RGBA copy of `frame`, scaled to dstWidth x dstHeight (the frame's size when 0).
    FramePlane toRgba(const AVFrame* frame, int dstWidth = 0, int dstHeight = 0);
    // The three planes of a yuv420p picture, copied.
    void toI420(const AVFrame* frame, FrameAnswer& answer);

private:
    // A plane buffer of `size` bytes that nobody else holds any more, or a new one. Reusing
    // them spares the page faults of a fresh multi-megabyte allocation per picture.
    QByteArray buffer(int plane, qsizetype size);

    static constexpr int kRing = 4;
    QByteArray _ring[3][kRing];
    av::SwsPtr _sws;
    int _srcW = 0, _srcH = 0, _dstW = 0, _dstH = 0;
    int _srcFormat = -1, _space = -1, _range = -1;
};

} // namespace dorv
