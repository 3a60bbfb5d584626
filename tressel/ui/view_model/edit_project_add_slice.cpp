// EditProject::addSliceToTrack: a new slice for a material or a sticker, its item fitted to
// the canvas; and the canvas size the first picture of a project gives.
#include "tressel/ui/view_model/edit_gif_slice.h"
#include "tressel/ui/view_model/edit_material_data.h"
#include "tressel/ui/view_model/edit_music_slice.h"
#include "tressel/ui/view_model/edit_project.h"
#include "tressel/ui/view_model/edit_svg_slice.h"
#include "tressel/ui/view_model/edit_text_slice.h"
#include "tressel/ui/view_model/edit_video_slice.h"
#include "tressel/ui/view_model/sticker_data.h"
#include "tressel/undo/canvas_size_change.h"
#include "tressel/undo/structure_changes.h"

namespace tressel {

namespace {

// Length of a new image or text slice.
constexpr std::int64_t kStillLength = 5000;

// What the two builders hand back to addSliceToTrack(). A null slice is their only sign of
// refusal, so a builder answers {} when it lacks something it needs.
struct BuiltSlice {
    EditSlicePtr slice;
    QSizeF sourceSize;     // 0 x 0: nothing to fit
    bool isSticker = false;
};

BuiltSlice buildFromMaterial(const EditMaterialData& material) {
    switch (material.type) {
    case EditMaterialType::video: {
        // The type tag and the C++ class are separate facts about a material. The cast checks that
        // they agree, and a mismatch ends as a refusal instead of a read through the wrong type.
        const auto* media = dynamic_cast<const EditMediaData*>(&material);
        if (!media) return {};
        auto slice = EditVideoSlice::fromMaterial(*media);
        if (!slice) return {};
        return {slice, QSizeF(media->mediaInfo->width(), media->mediaInfo->height())};
    }
    case EditMaterialType::image: {
        const auto* image = dynamic_cast<const EditImageData*>(&material);
        if (!image || !image->image) return {};
        auto slice = std::make_shared<EditImageSlice>(kStillLength, image->image, image->path, 0);
        return {slice, QSizeF(image->image->width(), image->image->height())};
    }
    case EditMaterialType::music: {
        const auto* media = dynamic_cast<const EditMediaData*>(&material);
        if (!media) return {};
        return {EditMusicSlice::fromMaterial(*media), QSizeF()};
    }
    case EditMaterialType::subtitle: {
        // A subtitle template carries the style its slices start with.
        const auto* subtitle = dynamic_cast<const SubtitleData*>(&material);
        if (!subtitle) return {};
        auto slice = EditTextSlice::create(kStillLength, subtitle->color, subtitle->fontFamily, subtitle->path, 0,
                                           subtitle->fontSize, subtitle->bold, subtitle->italic, subtitle->strikeOut,
                                           subtitle->underline);
        return {slice, QSizeF()};
    }
    default: return {};
    }
}

BuiltSlice buildFromSticker(const StickerData& sticker) {
    // The sticker's length on the frame grid; one shorter than a frame would give a slice of
    // length 0, which cannot be selected.
    const std::int64_t length = (sticker.duration * 30 / 1000) * 1000 / 30;
    // A duration of 50 holds one whole frame and gives a length of 33. A duration of 33 holds
    // none, so the length is 0 and the sticker is refused.
    if (sticker.duration == 0 || length <= 0) return {};
    const auto kind = stickerKindOf(sticker.path);
    if (!kind) return {}; // a project could not read it back as a sticker
    EditSlicePtr slice;
    if (*kind == StickerKind::lottie) {
        // Height goes before width in both create() calls, the reverse of the QSizeF returned
        // below. The length cut to the frame grid and the sticker's own duration are passed
        // separately.
        slice = EditSvgSlice::create(length, sticker.height, sticker.width, sticker.name, sticker.path, 0,
                                     sticker.duration, 0);
    } else {
        slice = EditGifSlice::create(length, sticker.height, sticker.width, sticker.name, sticker.path, 0,
                                     sticker.duration, 0);
    }
    return {slice, QSizeF(sticker.width, sticker.height), true};
}

} // namespace

// Both source sides must be above 0, because they are divisors. In a 1920 x 1080 box, 4000 x 3000
// gives min(0.48, 0.36) = 0.36, and 100 x 100 gives min(4.8, 2.7) = 2.7. A 400 x 300 source stays
// at 1, since its height is not below the quarter of 270.
double EditProject::fitScale(QSizeF source, QSizeF box) {
    const double w = source.width();
    const double h = source.height();
    if (w > box.width() || h > box.height()) return std::min(box.width() / w, box.height() / h);
    if (w < box.width() / 4 && h < box.height() / 4) return std::min((box.width() / 4) / w, (box.height() / 4) / h);
    return 1.0;
}

// Ask before the slice of the drop is on its track: isEmpty() is tested at the call, so afterwards
// the answer is null.
ChangePtr EditProject::canvasSizeFor(const DraggableEditResource& resource) {
    if (canvasFixed || !isEmpty() || !_gsScene) return nullptr;
    // A default QSize is -1 x -1. A resource that sets no size, such as music or a sticker,
    // therefore fails the isCanvasSize() test below and needs no branch of its own. A picture 9000
    // pixels wide fails there too and leaves the canvas as it is.
    QSize size;
    if (const auto* media = dynamic_cast<const EditMediaData*>(&resource)) {
        if (media->type == EditMaterialType::video && media->mediaInfo) {
            size = QSize(media->mediaInfo->width(), media->mediaInfo->height());
        }
    } else if (const auto* image = dynamic_cast<const EditImageData*>(&resource); image && image->image) {
        size = image->image->size();
    }
    if (!isCanvasSize(size.width(), size.height())) return nullptr;
    const QSize current = _gsScene->size().toSize();
    if (size == current) return nullptr;
    // canvasFixed is false at this point, so the record carries false for both before and after: a
    // size taken from a material does not count as the user's choice.
    return std::make_shared<CanvasSizeChange>(shared_from_this(), current, canvasFixed, size, canvasFixed);
}

std::shared_ptr<AddSliceChange> EditProject::addSliceToTrack(const EditTrackPtr& track,
                                                             const std::shared_ptr<DraggableEditResource>& resource) {
    if (!track || !resource) return nullptr;
    BuiltSlice built;
    if (const auto* material = dynamic_cast<const EditMaterialData*>(resource.get())) {
        built = buildFromMaterial(*material);
    } else if (const auto* sticker = dynamic_cast<const StickerData*>(resource.get())) {
        built = buildFromSticker(*sticker);
    }
    if (!built.slice) return nullptr;

    const quelm::GsItem* item = built.slice->gsItem();
    // Music and subtitle slices come with a 0 x 0 source size and skip the fitting, which also
    // keeps zero out of the divisions in fitScale().
    if (item && built.sourceSize.width() > 0 && built.sourceSize.height() > 0 && _gsScene) {
        // The box is the scene's size at this moment, so a canvas size record that has not run yet
        // has no influence on the fit.
        QSizeF box = _gsScene->size();
        // On a 1920 x 1080 canvas the sticker box is 480 x 270, and a 512 x 512 sticker shrinks to
        // 270 x 270. The growing rule of fitScale() works on this smaller box as well.
        if (built.isSticker) box /= 4;
        const double scale = fitScale(built.sourceSize, box);
        if (scale != 1.0) item->setSize(built.sourceSize * scale);
    }
    return std::make_shared<AddSliceChange>(shared_from_this(), track, built.slice);
}

} // namespace tressel
