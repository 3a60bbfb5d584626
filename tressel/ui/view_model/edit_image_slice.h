#pragma once
// EditImageSlice: a still picture on an image track.
//
// The picture is the decoded RGBA image of its material, shared with the material and with
// every copy of the slice. It becomes the item's texture once, at construction; the crop
// editor's preview item gets it again on every frame update while it exists.
#include <QImage>
#include <QString>
#include <memory>

#include "tressel/ui/view_model/edit_graphics_slice.h"

namespace tressel {

// A decoded picture: 8-bit RGBA (QImage::Format_RGBA8888), shared and never copied.
using DecodedImage = std::shared_ptr<const QImage>;

class EditImageSlice : public EditGraphicsSlice {
public:
    EditImageSlice(std::int64_t duration, DecodedImage image, QString path, std::int64_t start);

    const QString& path() const { return _path; }
    const DecodedImage& image() const { return _image; }

    EditSliceType type() const override { return EditSliceType::image; }
    QSizeF originSize() const override;
    std::shared_ptr<EditSlice> copy() const override;
    QCoro::Task<> updateFrame(std::int64_t t) override;
    void updateGraphicsVisible(std::int64_t t) override;
    QString name() const override { return _name; }
    void setName(const QString& name) override { _name = name; }

private:
    void _resetGsItem();

    QString _path;
    DecodedImage _image;
    QString _name;
};

// Uploads an RGBA picture as a new engine texture; nothing for a null picture or when the
// engine refuses it.
std::optional<quelm::GsTexture> textureFromImage(const QImage& image);

} // namespace tressel
