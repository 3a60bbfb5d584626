/*
 * Keeps a still picture as an engine item: the constructor builds the item from the shared decoded
 * pixels, and a copy runs the same constructor, so it shares the pixels but uploads a texture of
 * its own. Frame updates touch only the crop preview, as the pixels do not change with time.
 */
#include "tressel/ui/view_model/edit_image_slice.h"

#include <QFileInfo>
#include <span>

#include "quelm/gs_texture.h"

namespace tressel {

std::optional<quelm::GsTexture> textureFromImage(const QImage& image) {
    if (image.isNull()) return std::nullopt;
    const QImage rgba =
        image.format() == QImage::Format_RGBA8888 ? image : image.convertToFormat(QImage::Format_RGBA8888);
    // The row stride goes along with the size; a 100-pixel-wide RGBA picture has rows of 400
    // bytes. The local image keeps the pixels alive during the call.
    return quelm::GsTexture::create(std::span<const std::uint8_t>(rgba.constBits(), static_cast<std::size_t>(rgba.sizeInBytes())),
                                    static_cast<std::uint32_t>(rgba.width()), static_cast<std::uint32_t>(rgba.height()),
                                    static_cast<std::uint32_t>(rgba.bytesPerLine()));
}

EditImageSlice::EditImageSlice(std::int64_t duration, DecodedImage image, QString path, std::int64_t start)
    : EditGraphicsSlice(start, duration), _path(std::move(path)), _image(std::move(image)) {
    _name = QFileInfo(_path).fileName();
    // Comes before _resetGsItem, which ends by binding the constant buffer.
    initConstantBuffer();
    _resetGsItem();
}

QSizeF EditImageSlice::originSize() const {
    return _image ? QSizeF(_image->width(), _image->height()) : QSizeF(0, 0);
}

void EditImageSlice::_resetGsItem() {
    const QSizeF size = originSize();
    auto item = quelm::GsItem::create(size.width(), size.height());
    item.setVisible(false);
    if (_image) {
        auto texture = textureFromImage(*_image);
        item.setTexture(texture);
        item.setShader(QStringLiteral("rgba_crop"));
        if (texture) texture->destroy();
    }
    setGsItem(std::move(item));
    _bindConstantBuffer();
}

std::shared_ptr<EditSlice> EditImageSlice::copy() const {
    auto copy = std::make_shared<EditImageSlice>(duration(), _image, _path, start());
    copy->_copyGeometryFrom(*this);
    // The constructor has named the copy after the file, so a name given by setName must be
    // carried over.
    copy->_name = _name;
    copy->_copyAdjustmentsFrom(*this);
    return copy;
}

QCoro::Task<> EditImageSlice::updateFrame(std::int64_t) {
    if (!cropPreviewItem() || !_image) co_return;
    auto texture = textureFromImage(*_image);
    cropPreviewItem()->setTexture(texture);
    cropPreviewItem()->setShader(QStringLiteral("rgba_crop"));
    if (texture) texture->destroy();
}

void EditImageSlice::updateGraphicsVisible(std::int64_t t) {
    EditSlice::updateGraphicsVisible(t);
    _applyTransitionRule();
}

} // namespace tressel
