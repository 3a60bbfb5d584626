/*
 * Turns styled text into a PNG and then into the texture of an item on the canvas. create() builds
 * the slice and, on the user-interface thread without a port, starts the first drawing; copy()
 * draws again once the remaining style is in place. Each updateImage() takes a numbered snapshot
 * through drawRequest(), awaits the painter or the proxy and hands the bytes to _applyImage().
 * _drawSize, _isDrawing and _drawGeneration keep overlapping drawings apart, and originSize()
 * reads the first two.
 */
#include "tressel/ui/view_model/edit_text_slice.h"

#include <QDebug>

#include "quelm/gs_texture.h"
#include "tressel/drawable/local_text_painter.h"
#include "tressel/drawable/text_block_layout.h"
#include "tressel/render/render_manager.h"
#include "tressel/runtime/task_helpers.h"
#include "tressel/ui/view_model/edit_image_slice.h"
#include "tressel/ui/view_model/language_provider.h"

namespace tressel {

namespace {

// The smallest picture a new text slice is given, so that a short text still has room to grow.
constexpr double kMinDrawWidth = 500;
constexpr double kMinDrawHeight = 100;

} // namespace

std::shared_ptr<EditTextSlice> EditTextSlice::create(std::int64_t duration, QColor color, QString fontFamily,
                                                     QString name, std::int64_t start, double fontSize, bool bold,
                                                     bool italic, bool strikeout, bool underline,
                                                     EditTextSliceOptions options) {
    // Decided before options is moved into the constructor, which takes the port along. With a
    // port, or off the user-interface thread, nothing is drawn until a caller runs updateImage().
    const bool drawNow = RenderManager::instance().isUiThread && !options.proxyPort;
    auto slice = std::make_shared<EditTextSlice>(Token{}, duration, std::move(color), std::move(fontFamily),
                                                 std::move(name), start, fontSize, bold, italic, strikeout, underline,
                                                 std::move(options));
    // Started here because updateImage() calls shared_from_this(), which works only once a
    // shared_ptr owns the slice, so the constructor cannot do it.
    if (drawNow) detach([slice] { return slice->updateImage(); }, "text drawing");
    return slice;
}

EditTextSlice::EditTextSlice(Token, std::int64_t duration, QColor color, QString fontFamily, QString name,
                             std::int64_t start, double fontSize, bool bold, bool italic, bool strikeout,
                             bool underline, EditTextSliceOptions options)
    : EditGraphicsSlice(start, duration),
      fontFamily(std::move(fontFamily)),
      fontSize(fontSize),
      color(std::move(color)),
      bold(bold),
      italic(italic),
      underline(underline),
      strikeout(strikeout),
      _name(std::move(name)),
      _proxyPort(std::move(options.proxyPort)) {
    contextText = options.contextText ? *options.contextText : LanguageProvider::getDefaultContent();
    if (options.defaultBackgroundColor) defaultBackgroundColor = *options.defaultBackgroundColor;
    if (options.defaultBackgroundAlpha) defaultBackgroundAlpha = *options.defaultBackgroundAlpha;

    if (RenderManager::instance().isUiThread) {
        // The fontFamily parameter has been moved from by now, hence this->. A 30 point text is
        // measured at 40 pixels, and a result of 320 by 48 becomes 500 by 100. Off the
        // user-interface thread nothing is measured and _drawSize keeps its initial 500 by 100.
        const QSizeF measured = measureSize(contextText, this->fontFamily, this->italic, this->fontSize * density);
        _drawSize = QSizeF(measured.width() > kMinDrawWidth ? measured.width() : kMinDrawWidth,
                           measured.height() > kMinDrawHeight ? measured.height() : kMinDrawHeight);
    }
    // _resetGsItem() binds this buffer, and without an image it sizes the new item from _drawSize,
    // so both have to be settled first.
    initConstantBuffer();
    _resetGsItem();
}

EditTextSlice::~EditTextSlice() = default;

QSizeF EditTextSlice::measureSize(const QString& text, const QString& fontFamily, bool italic, double fontSize) {
    const TextBlockLayout layout(text, TextBlockLayout::font(fontFamily, fontSize, true, true, true, true), maxWidth);
    // The flag affects only this extra width, as the font is laid out slanted either way: at 40
    // pixels it adds 32.
    return QSizeF(layout.width() + (italic ? fontSize * 0.8 : 0.0), layout.height());
}

QSizeF EditTextSlice::originSize() const {
    // After a failed drawing the answer goes back to the last image's size, or stays at _drawSize
    // when there has been no image.
    if (!_image || _isDrawing) return _drawSize;
    return QSizeF(_image->width(), _image->height());
}

void EditTextSlice::_resetGsItem() {
    const QSizeF size = originSize();
    auto item = quelm::GsItem::create(size.width(), size.height());
    item.setVisible(false);
    item.setShader(QStringLiteral("rgba_crop"));
    setGsItem(std::move(item));
    _bindConstantBuffer();
}

// The style is copied by value at this moment, so a later edit does not reach a drawing under way;
// it needs another updateImage().
TextDrawRequest EditTextSlice::drawRequest(QSizeF target) const {
    TextDrawRequest request;
    request.size = target;
    request.contextText = contextText;
    request.fontFamily = fontFamily;
    request.fontSize = fontSize * density;
    request.color = color;
    request.textAlpha = static_cast<int>(textAlpha);
    request.italic = italic;
    request.underline = underline;
    request.strikeout = strikeout;
    request.bold = bold;
    request.defaultBackgroundColor = defaultBackgroundColor;
    request.defaultBackgroundAlpha = static_cast<int>(defaultBackgroundAlpha);
    request.enableBorder = enableBorder;
    request.borderWidth = static_cast<int>(borderWidth);
    request.borderColor = borderColor;
    request.enableOutline = enableOutline;
    request.outlineWidth = static_cast<int>(outlineWidth);
    request.outlineAlpha = static_cast<int>(outlineAlpha);
    request.outlineColor = outlineColor;
    request.maxWidth = maxWidth;
    return request;
}

QCoro::Task<> EditTextSlice::updateImage() {
    // The drawing may wait for another thread: keep the slice alive until it is applied.
    auto self = std::static_pointer_cast<EditTextSlice>(shared_from_this());
    // The item's current size counts, so a resized subtitle is redrawn at the size it now has and
    // not at that of its old image.
    const QSizeF target = _gsItem ? _gsItem->size() : originSize();
    _drawSize = target;
    _isDrawing = true;
    const std::uint64_t generation = ++_drawGeneration;
    const TextDrawRequest request = drawRequest(target);

    // Stays empty in a worker without a port and after a failure; the former picture is then kept.
    QByteArray png;
    try {
        if (RenderManager::instance().isUiThread) {
            auto drawing = LocalTextPainter::drawTextToImage(request);
            png = co_await drawing;
        } else if (_proxyPort) {
            auto drawing = UiProxy::drawTextToImageProxy(request, _proxyPort);
            png = co_await drawing;
        }
    } catch (const std::exception& e) {
        qWarning() << "text drawing failed:" << e.what();
        png.clear();
    }
    // A newer drawing started meanwhile: its picture is the one that counts.
    if (generation != _drawGeneration) co_return;
    if (!png.isEmpty()) _applyImage(png);
    // Cleared by the newest drawing alone: if drawing 1 returns while 2 still runs, the numbers
    // differ and 1 leaves above, so originSize() keeps answering the size of drawing 2.
    _isDrawing = false;
}

void EditTextSlice::_applyImage(const QByteArray& png) {
    QImage decoded;
    if (!decoded.loadFromData(png, "PNG")) return;
    decoded = decoded.convertToFormat(QImage::Format_RGBA8888);
    if (_gsItem) {
        auto texture = textureFromImage(decoded);
        _gsItem->setTexture(texture);
        // The item holds its own reference, so the one made here has to be given up.
        if (texture) texture->destroy();
    }
    _image = std::move(decoded);
}

std::shared_ptr<EditSlice> EditTextSlice::copy() const {
    auto copy = create(duration(), color, fontFamily, _name, start(), fontSize, bold, italic, strikeout, underline);
    copy->contextText = contextText;
    copy->defaultBackgroundColor = defaultBackgroundColor;
    copy->textAlpha = textAlpha;
    copy->defaultBackgroundAlpha = defaultBackgroundAlpha;
    copy->enableBorder = enableBorder;
    copy->borderWidth = borderWidth;
    copy->borderColor = borderColor;
    copy->enableOutline = enableOutline;
    copy->outlineWidth = outlineWidth;
    copy->outlineAlpha = outlineAlpha;
    copy->outlineColor = outlineColor;
    if (copy->_gsItem && _gsItem) {
        copy->_copyGeometryFrom(*this);
        copy->setZ(z());
    }
    copy->setTranslucent(translucent());
    copy->_updateConstantBuffer();
    // Comes last because the request reads the style fields, and its target size is that of the
    // item whose geometry was just copied. Its higher number makes it win over a drawing that
    // create() began with the default text.
    detach([copy] { return copy->updateImage(); }, "text drawing");
    return copy;
}

} // namespace tressel
