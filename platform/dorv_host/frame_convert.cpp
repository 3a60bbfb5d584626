/*
 * Turns decoded frames into picture planes, either scaled to RGBA by swscale or copied as I420
 * without conversion. isI420Bt709() tells whether a frame's planes already have the form that
 * kPixelI420 promises. FrameConverter keeps a scaling context between calls while the frame
 * properties stay the same, and a ring of plane buffers that are used again once their answers are
 * gone.
 */
#include "platform/dorv_host/frame_convert.h"

#include <cstring>

namespace dorv {

// An unspecified range passes as limited. An unspecified colour space is judged by height, 1080
// rows as BT.709 and 576 as not, with the same limit of 720 as swsMatrix().
bool isI420Bt709(AVPixelFormat format, AVColorSpace space, AVColorRange range, int height) {
    if (format != AV_PIX_FMT_YUV420P) return false;
    if (range == AVCOL_RANGE_JPEG) return false;
    if (space == AVCOL_SPC_BT709) return true;
    return space == AVCOL_SPC_UNSPECIFIED && height >= 720;
}

static int swsMatrix(AVColorSpace space, int height) {
    switch (space) {
    case AVCOL_SPC_BT709: return SWS_CS_ITU709;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL: return SWS_CS_BT2020;
    case AVCOL_SPC_SMPTE240M: return SWS_CS_SMPTE240M;
    case AVCOL_SPC_FCC: return SWS_CS_FCC;
    case AVCOL_SPC_UNSPECIFIED: return height >= 720 ? SWS_CS_ITU709 : SWS_CS_ITU601;
    default: return SWS_CS_ITU601;
    }
}

// A target size of 0 or less means the frame's own size. The context is rebuilt when a size, the
// format, the colour space or the range differs from the last call.
FramePlane FrameConverter::toRgba(const AVFrame* frame, int dstWidth, int dstHeight) {
    const int dw = dstWidth > 0 ? dstWidth : frame->width;
    const int dh = dstHeight > 0 ? dstHeight : frame->height;
    if (!_sws || _srcW != frame->width || _srcH != frame->height || _dstW != dw || _dstH != dh ||
        _srcFormat != frame->format || _space != frame->colorspace || _range != frame->color_range) {
        _sws.reset(sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), dw, dh,
                                  AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr));
        if (!_sws) throw HostError(QStringLiteral("cannot convert this picture format"));
        // Stored only once the context exists; after a failure _sws is null, so the next call
        // tries again.
        _srcW = frame->width, _srcH = frame->height, _dstW = dw, _dstH = dh;
        _srcFormat = frame->format, _space = frame->colorspace, _range = frame->color_range;
        const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
        const bool yuv = desc && !(desc->flags & AV_PIX_FMT_FLAG_RGB) && desc->nb_components >= 3;
        if (yuv) {
            const int* coeffs = sws_getCoefficients(swsMatrix(frame->colorspace, frame->height));
            // The YUVJ formats mean full range by themselves, even when the frame's range field
            // does not say so.
            const bool fullIn = frame->color_range == AVCOL_RANGE_JPEG ||
                                frame->format == AV_PIX_FMT_YUVJ420P || frame->format == AV_PIX_FMT_YUVJ422P ||
                                frame->format == AV_PIX_FMT_YUVJ444P;
            // The output is full range, with brightness 0 and with contrast and saturation at 1.0
            // in 16.16 fixed point.
            sws_setColorspaceDetails(_sws.get(), coeffs, fullIn ? 1 : 0, sws_getCoefficients(SWS_CS_DEFAULT), 1,
                                     0, 1 << 16, 1 << 16);
        }
    }
    FramePlane plane;
    plane.width = dw;
    plane.height = dh;
    plane.stride = dw * 4;
    plane.data = QByteArray(qsizetype(plane.stride) * dh, Qt::Uninitialized);
    uint8_t* dst[4] = {reinterpret_cast<uint8_t*>(plane.data.data()), nullptr, nullptr, nullptr};
    int dstStride[4] = {plane.stride, 0, 0, 0};
    sws_scale(_sws.get(), frame->data, frame->linesize, 0, frame->height, dst, dstStride);
    return plane;
}

// Looks first for a buffer of the right size that only the ring holds, then for a slot that is
// empty or unshared to fill anew. When answers still hold every slot, the new buffer stays outside
// the ring.
QByteArray FrameConverter::buffer(int plane, qsizetype size) {
    for (QByteArray& b : _ring[plane]) {
        if (b.size() == size && b.isDetached()) return b; // shared with the ring only from here on
    }
    for (QByteArray& b : _ring[plane]) {
        if (b.isEmpty() || b.isDetached()) {
            b = QByteArray(size, Qt::Uninitialized);
            return b;
        }
    }
    return QByteArray(size, Qt::Uninitialized);
}

void FrameConverter::toI420(const AVFrame* frame, FrameAnswer& answer) {
    // Chroma is rounded up so that an odd last column or row keeps its colour: a width of 1919
    // gives 960.
    const int cw = (frame->width + 1) / 2;
    const int ch = (frame->height + 1) / 2;
    const int widths[3] = {frame->width, cw, cw};
    const int heights[3] = {frame->height, ch, ch};
    for (int i = 0; i < 3; ++i) {
        FramePlane& p = answer.planes[i];
        p.width = widths[i];
        p.height = heights[i];
        // The decoder's row stride is kept, padding included, so each plane is one memcpy; readers
        // must step by stride, not by width.
        p.stride = frame->linesize[i];
        const qsizetype size = qsizetype(p.stride) * p.height;
        p.data = buffer(i, size);
        // Two holders now (ring and answer): write through the raw pointer, not data(), which
        // would detach.
        std::memcpy(const_cast<char*>(p.data.constData()), frame->data[i], size_t(size));
    }
    answer.planeCount = 3;
    answer.pixelFormat = kPixelI420;
    answer.width = frame->width;
    answer.height = frame->height;
}

} // namespace dorv
