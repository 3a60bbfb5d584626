#pragma once
// EditTextSlice: a subtitle on a text track.
//
// The styled text is drawn into an image that becomes the texture of the slice's item. On the
// user-interface thread the slice draws it itself (LocalTextPainter); a slice that lives in a
// worker thread (the export builds its own project) sends the same request to the user-
// interface thread through its UiProxy port and waits for the image, and without a port it
// draws nothing. RenderManager::isUiThread tells the two apart.
//
// Several drawings of one slice may be under way at once (the constructor's and a copy's, or
// quick edits); only the newest one is applied, so an older drawing that finishes late never
// replaces a newer picture. While a drawing runs, originSize answers the size being drawn.
//
// The style fields are plain members: the undo records and the panels write them and then call
// updateImage(). Built with create() (a drawing keeps the slice alive while it runs).
// Owner thread only.
#include <QColor>
#include <QImage>
#include <QSizeF>
#include <QString>
#include <limits>
#include <memory>
#include <optional>

#include "tressel/drawable/text_draw_request.h"
#include "tressel/drawable/ui_proxy.h"
#include "tressel/ui/view_model/edit_graphics_slice.h"

namespace tressel {

// The optional construction arguments.
struct EditTextSliceOptions {
    std::optional<QString> contextText; // absent: the default subtitle text
    std::optional<std::int64_t> defaultBackgroundAlpha;
    std::optional<QColor> defaultBackgroundColor;
    UiProxySendPort proxyPort; // given to slices built in a worker thread
};

class EditTextSlice : public EditGraphicsSlice {
    struct Token {};

public:
    // Points to pixels.
    static constexpr double density = 1.3333333333333333;
    // The layout width limit in pixels: the canvas width once the project has a canvas wider
    // than 80 pixels; until then text wraps only at its own line breaks. Per thread, like the
    // project that sets it.
    static inline thread_local double maxWidth = std::numeric_limits<double>::infinity();

    static std::shared_ptr<EditTextSlice> create(std::int64_t duration, QColor color, QString fontFamily, QString name,
                                                 std::int64_t start, double fontSize, bool bold, bool italic,
                                                 bool strikeout, bool underline, EditTextSliceOptions options = {});
    EditTextSlice(Token, std::int64_t duration, QColor color, QString fontFamily, QString name, std::int64_t start,
                  double fontSize, bool bold, bool italic, bool strikeout, bool underline,
                  EditTextSliceOptions options);
    ~EditTextSlice() override;

    // The text laid out within maxWidth in a style that is always bold, italic, underlined and
    // struck through (so a size measured once fits every style); `fontSize` in pixels. An
    // italic text is given room for its slant.
    static QSizeF measureSize(const QString& text, const QString& fontFamily, bool italic, double fontSize);

    EditSliceType type() const override { return EditSliceType::text; }
    bool isExists() const override { return true; }
    // The size being drawn while a drawing runs or before the first image; then the image's.
    QSizeF originSize() const override;
    std::shared_ptr<EditSlice> copy() const override;
    // The label of the subtitle template; renaming does not apply to text.
    QString name() const override { return _name; }

    // Draws the text at the item's size and makes it the item's texture.
    QCoro::Task<> updateImage();
    // The request updateImage() makes for a target size.
    TextDrawRequest drawRequest(QSizeF target) const;

    const std::optional<QImage>& image() const { return _image; }
    QSizeF drawSize() const { return _drawSize; }
    bool isDrawing() const { return _isDrawing; }
    // How many drawings have been started.
    std::uint64_t drawCount() const { return _drawGeneration; }
    const UiProxySendPort& proxyPort() const { return _proxyPort; }

    QString contextText;
    QString fontFamily;
    double fontSize = 0; // points
    QColor color;
    QColor defaultBackgroundColor = Qt::black;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeout = false;
    std::int64_t defaultBackgroundAlpha = 0;
    std::int64_t textAlpha = 255;
    bool enableBorder = false;
    std::int64_t borderWidth = 2;
    QColor borderColor = Qt::black;
    bool enableOutline = false;
    std::int64_t outlineWidth = 1;
    std::int64_t outlineAlpha = 255;
    QColor outlineColor = Qt::black;

private:
    void _resetGsItem();
    void _applyImage(const QByteArray& png);

    QString _name;
    UiProxySendPort _proxyPort;
    std::optional<QImage> _image;
    QSizeF _drawSize{500, 100};
    bool _isDrawing = false;
    std::uint64_t _drawGeneration = 0;
};

using EditTextSlicePtr = std::shared_ptr<EditTextSlice>;

} // namespace tressel
