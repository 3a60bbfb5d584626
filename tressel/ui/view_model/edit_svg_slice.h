#pragma once
// EditSvgSlice: an animated sticker from a Lottie (".json") file, on an image track.
//
// Its frames come from a host Lottie decoder, opened by the first frame request and released
// when the play position leaves the slice and the transitions at its edges (the next request
// opens a new one). Frames are 32-bit BGRA, drawn with the shader "bgra_crop".
//
// Host calls are awaited. Two requests that overlap open one decoder: the second waits for the
// first's open. A release while a decoder opens wins: the new decoder is destroyed at once,
// so a slice removed during the open never leaves a decoder behind. A frame that arrives after
// its decoder was released is dropped. Owner thread only.
#include <QFuture>
#include <memory>
#include <optional>

#include "tressel/embeded_plugin/lottie_decoder.h"
#include "tressel/ui/view_model/edit_gif_slice.h"

namespace tressel {

class EditSvgSlice : public EditGifSlice {
public:
    static std::shared_ptr<EditSvgSlice> create(std::int64_t duration, std::int64_t height, std::int64_t width,
                                                QString name, QString path, std::int64_t start,
                                                std::int64_t animationDuration, std::int64_t offset = 0);
    EditSvgSlice(Token, std::int64_t duration, std::int64_t height, std::int64_t width, QString name, QString path,
                 std::int64_t start, std::int64_t animationDuration, std::int64_t offset);
    ~EditSvgSlice() override;

    const std::shared_ptr<LottieDecoder>& lottieDecoder() const { return _lottieDecoder; }

    std::shared_ptr<EditSlice> copy() const override;
    // Learns the length and size through a decoder that is not kept; all 0 without a decoder.
    QCoro::Task<> open() override;
    QCoro::Task<> readFrame(std::int64_t t) override;
    QCoro::Task<> closeVideoDecoder() override;
    void closeDecoderAsync() override;

    // The decoder's position (0 to 1) of animation time t: the time within its loop divided by
    // the loop's length; 0 while the length is unknown.
    static double framePosition(std::int64_t t, std::int64_t animationDuration);

private:
    // The decoder of this slice, opened once for overlapping requests; null when released meanwhile.
    QCoro::Task<std::shared_ptr<LottieDecoder>> _openDecoder();
    std::shared_ptr<LottieDecoder> _takeDecoder();

    std::shared_ptr<LottieDecoder> _lottieDecoder;
    std::optional<QFuture<void>> _opening;
    std::uint64_t _releases = 0; // counts releases, so an open that outlived one knows it
};

using EditSvgSlicePtr = std::shared_ptr<EditSvgSlice>;

} // namespace tressel
