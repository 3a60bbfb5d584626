/*
 * Holds the crop, opacity and colour values of a visual slice and turns them into two shader
 * blocks, one for the scene item and one for the crop preview. The crop and adjustment setters
 * store their value and upload both blocks at once. initConstantBuffer has to run before
 * _bindConstantBuffer, which otherwise finds nothing to bind. Apart from that, the item's drawing
 * is switched off while the item of a transition at either edge is visible.
 */
#include "tressel/ui/view_model/edit_graphics_slice.h"

#include "tressel/ui/view_model/edit_transition_slice.h"

namespace tressel {

namespace {

void upload(const std::optional<quelm::GsConstantBuffer>& buffer, const ConstantData& data) {
    // Before initConstantBuffer there is no buffer, so a setter only stores its value. The 56-byte
    // block fills the front of the 64-byte buffer.
    if (buffer) buffer->update(&data, sizeof(data));
}

} // namespace

EditGraphicsSlice::EditGraphicsSlice(std::int64_t start, std::int64_t duration) : EditSlice(start, duration) {}

EditGraphicsSlice::~EditGraphicsSlice() = default;

void EditGraphicsSlice::setCropRect(const CropRect& rect) {
    _cropRect = rect;
    // The item learns only the size of the crop; its left and top reach the shader through the
    // constant block.
    if (_gsItem) _gsItem->setCropSize(rect.width(), rect.height());
    _updateConstantBuffer();
}

// Values are stored as given, without clamping: contrast 50 reaches the shader as 1.0 and 75 as
// 1.5.
#define TRESSEL_GRAPHICS_SETTER(Name, field) \
    void EditGraphicsSlice::set##Name(std::int64_t value) { \
        field = value;                                      \
        _updateConstantBuffer();                            \
    }
TRESSEL_GRAPHICS_SETTER(Translucent, _translucent)
TRESSEL_GRAPHICS_SETTER(Contrast, _contrast)
TRESSEL_GRAPHICS_SETTER(Brightness, _brightness)
TRESSEL_GRAPHICS_SETTER(Highlight, _highlight)
TRESSEL_GRAPHICS_SETTER(Hue, _hue)
TRESSEL_GRAPHICS_SETTER(Temperature, _temperature)
TRESSEL_GRAPHICS_SETTER(Saturation, _saturation)
#undef TRESSEL_GRAPHICS_SETTER

void EditGraphicsSlice::setCropPreviewItem(std::shared_ptr<quelm::GsItem> item) {
    // Done before the move below, which leaves item empty. A null item just detaches the preview.
    if (item && _cropPreviewConstantBuffer) item->setConstantBuffer(*_cropPreviewConstantBuffer);
    _cropPreviewItem = std::move(item);
}

ConstantData EditGraphicsSlice::itemConstants() const {
    const QSizeF origin = originSize();
    ConstantData d;
    d.originWidth = static_cast<float>(origin.width());
    d.originHeight = static_cast<float>(origin.height());
    d.cropLeft = static_cast<float>(_cropRect.left);
    d.cropTop = static_cast<float>(_cropRect.top);
    d.cropWidth = static_cast<float>(_cropRect.width());
    d.cropHeight = static_cast<float>(_cropRect.height());
    // The scale is inverted: translucent 255 gives 0.0 (opaque), 51 gives 0.8 and 0 gives 1.0.
    d.transparency = static_cast<float>((255.0 - static_cast<double>(_translucent)) / 255.0);
    d.contrast = static_cast<float>(static_cast<double>(_contrast) / 50.0);
    d.brightness = static_cast<float>(static_cast<double>(_brightness) / 100.0);
    d.highlight = static_cast<float>(static_cast<double>(_highlight) / 50.0);
    d.hue = static_cast<float>(static_cast<double>(_hue) / 50.0);
    d.temperature = static_cast<float>(static_cast<double>(_temperature) / 50.0);
    d.saturation = static_cast<float>(static_cast<double>(_saturation) / 50.0);
    d.sourceRotation = static_cast<float>(_sourceRotation);
    return d;
}

ConstantData EditGraphicsSlice::cropPreviewConstants() const {
    const QSizeF origin = originSize();
    ConstantData d;
    d.originWidth = static_cast<float>(origin.width());
    d.originHeight = static_cast<float>(origin.height());
    // The crop covers the whole picture. Fields not set here keep 0, which means a crop starting
    // at the corner, full opacity and no adjustment.
    d.cropWidth = d.originWidth;
    d.cropHeight = d.originHeight;
    d.sourceRotation = static_cast<float>(_sourceRotation);
    return d;
}

void EditGraphicsSlice::initConstantBuffer() {
    const QSizeF origin = originSize();
    // Overwrites any crop set earlier. When called from a constructor, originSize() resolves to
    // that class's own version, so the fields it reads must already be set.
    _cropRect = CropRect{0, 0, origin.width(), origin.height()};
    _constantBuffer = quelm::GsConstantBuffer::create(kConstantDataSize);
    _cropPreviewConstantBuffer = quelm::GsConstantBuffer::create(kConstantDataSize);
    _updateConstantBuffer();
}

// setSourceRotation does not call this, so a new rotation reaches the shaders only with the next
// rebuild.
void EditGraphicsSlice::_updateConstantBuffer() {
    upload(_constantBuffer, itemConstants());
    upload(_cropPreviewConstantBuffer, cropPreviewConstants());
}

void EditGraphicsSlice::_bindConstantBuffer() {
    if (_gsItem && _constantBuffer) _gsItem->setConstantBuffer(*_constantBuffer);
}

bool EditGraphicsSlice::_transitionCovers() const {
    for (const auto* transition : {_leftTransition.get(), _rightTransition.get()}) {
        // A transition without an item, or with a hidden one, does not count, so the slice then
        // draws itself.
        if (transition && transition->gsItem() && transition->gsItem()->isVisible()) return true;
    }
    return false;
}

void EditGraphicsSlice::_applyTransitionRule() {
    if (!_gsItem) return;
    if (_transitionCovers()) {
        _gsItem->disableDraw();
    } else {
        // Needed on every pass without a covering transition, or the item would stay undrawn after
        // the transition ends.
        _gsItem->enableDraw();
    }
}

void EditGraphicsSlice::_copyGeometryFrom(const EditGraphicsSlice& other) {
    const quelm::GsItem* from = other.gsItem();
    // If either slice has no item, the geometry is left as it is.
    if (!_gsItem || !from) return;
    _gsItem->setPos(from->pos());
    _gsItem->setSize(from->size());
    _gsItem->setKeepAspect(from->isKeepAspect());
    _gsItem->setRotation(from->rotation());
}

void EditGraphicsSlice::_copyAdjustmentsFrom(const EditGraphicsSlice& other) {
    // Going through the setter also gives this slice's item its crop size, which copying the field
    // alone would not do.
    setCropRect(other._cropRect);
    setTranslucent(other._translucent);
    setContrast(other._contrast);
    setBrightness(other._brightness);
    setHighlight(other._highlight);
    setHue(other._hue);
    setTemperature(other._temperature);
    setSaturation(other._saturation);
}

} // namespace tressel
