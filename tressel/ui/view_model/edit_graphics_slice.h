#pragma once
// EditGraphicsSlice: base of the visual slices (video, image, sticker, text).
//
// Beside its item a graphics slice keeps the crop rectangle, the opacity, six colour
// adjustments and the source picture's rotation, and feeds them to the item's shader through a
// constant buffer (ConstantData). A second buffer feeds the crop editor's preview item, which
// shows the whole source opaque and unadjusted. Every setter rebuilds both blocks at once.
//
// The transitions at the slice's edges are held strongly here and written only by
// EditTransitionSlice; while one of them is on screen it draws this slice through its filter,
// so the slice's own item is left out of the scene's drawing (the transition rule).
//
// Thread rules: the owner thread only. Setters and uploads go without the device lock.
#include <QSizeF>
#include <memory>
#include <optional>

#include "quelm/gs_constant_buffer.h"
#include "tressel/ui/view_model/constant_data.h"
#include "tressel/ui/view_model/edit_slice.h"

namespace tressel {

class EditTransitionSlice;

class EditGraphicsSlice : public EditSlice {
public:
    EditGraphicsSlice(std::int64_t start, std::int64_t duration);
    ~EditGraphicsSlice() override;

    // The size of the source picture in source pixels.
    virtual QSizeF originSize() const = 0;

    const CropRect& cropRect() const { return _cropRect; }
    // Also sets the item's crop size to the rectangle's size.
    void setCropRect(const CropRect& rect);

    std::int64_t translucent() const { return _translucent; }
    void setTranslucent(std::int64_t value);
    std::int64_t contrast() const { return _contrast; }
    void setContrast(std::int64_t value);
    std::int64_t brightness() const { return _brightness; }
    void setBrightness(std::int64_t value);
    std::int64_t highlight() const { return _highlight; }
    void setHighlight(std::int64_t value);
    std::int64_t hue() const { return _hue; }
    void setHue(std::int64_t value);
    std::int64_t temperature() const { return _temperature; }
    void setTemperature(std::int64_t value);
    std::int64_t saturation() const { return _saturation; }
    void setSaturation(std::int64_t value);
    double sourceRotation() const { return _sourceRotation; }
    // Kinds set this before rebuilding their constants (video from its media's rotation).
    void setSourceRotation(double radians) { _sourceRotation = radians; }

    // The crop editor's preview item; the editor creates and owns it.
    const std::shared_ptr<quelm::GsItem>& cropPreviewItem() const { return _cropPreviewItem; }
    void setCropPreviewItem(std::shared_ptr<quelm::GsItem> item);

    const std::shared_ptr<EditTransitionSlice>& leftTransition() const { return _leftTransition; }
    const std::shared_ptr<EditTransitionSlice>& rightTransition() const { return _rightTransition; }

    // The blocks as they are uploaded now, for the item and for the crop preview.
    ConstantData itemConstants() const;
    ConstantData cropPreviewConstants() const;

    // Makes the crop rectangle the whole picture, creates both buffers and uploads them.
    // Each kind's constructor calls it once, before it makes its item.
    void initConstantBuffer();
    // Rebuilds both blocks and uploads them.
    void _updateConstantBuffer();

protected:
    // Whether the item of a transition at either edge is on screen.
    bool _transitionCovers() const;
    // Leaves the item out of the scene's drawing while a transition draws it.
    void _applyTransitionRule();
    // The binding of a kind's new item to the item constant buffer.
    void _bindConstantBuffer();
    // The shared copy rules: item geometry, then crop, opacity and the adjustments through
    // their setters (each rebuilds the constants).
    void _copyGeometryFrom(const EditGraphicsSlice& other);
    void _copyAdjustmentsFrom(const EditGraphicsSlice& other);

private:
    friend class EditTransitionSlice;

    std::shared_ptr<quelm::GsItem> _cropPreviewItem;
    CropRect _cropRect;
    std::optional<quelm::GsConstantBuffer> _constantBuffer;
    std::optional<quelm::GsConstantBuffer> _cropPreviewConstantBuffer;
    std::shared_ptr<EditTransitionSlice> _leftTransition;
    std::shared_ptr<EditTransitionSlice> _rightTransition;
    std::int64_t _translucent = 255;
    std::int64_t _contrast = 0;
    std::int64_t _brightness = 0;
    std::int64_t _highlight = 0;
    std::int64_t _hue = 0;
    std::int64_t _temperature = 0;
    std::int64_t _saturation = 0;
    double _sourceRotation = 0;
};

} // namespace tressel
