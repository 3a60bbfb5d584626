// gen_transition_icons <shader folder> <runtime folder> <transition id>...
// Draws each transition with our engine at progress 0.5 between a warm and a cool gradient and
// writes it to <runtime folder>/assets/images/transition/<id>.png, in a thin grey frame so the
// fades through black and white still read as pictures on the page's white. A file whose
// content is already right is left alone, so the build does not see it change.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <cstdio>
#include <cstring>
#include <vector>

#include "quelm_engine/quelm_engine.h"
#include "quelm_plugin/quelm_texture_frame.h"

namespace {

// This size is shared by the textures, scene, items, filters and view, so the pictures are not
// rescaled on their way to the icon. The shaders also get its ratio, 160 / 90 or about 1.78.
constexpr uint32_t kWidth = 160;
constexpr uint32_t kHeight = 90;

// Gives empty bytes both for a file that cannot be opened and for one without content; main()
// treats either as a missing shader.
QByteArray readText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// A diagonal gradient from `from` (top-left) to `to` (bottom-right), RGBA rows.
std::vector<uint8_t> gradient(QColor from, QColor to) {
    std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
    for (uint32_t y = 0; y < kHeight; ++y) {
        for (uint32_t x = 0; x < kWidth; ++x) {
            // The mean of the horizontal and the vertical fraction: 0 at the top-left, 0.5 at the
            // other two corners, 1 at the bottom-right. Dividing by the size minus one lets the
            // last column and row reach exactly 1.
            const double t = (double(x) / (kWidth - 1) + double(y) / (kHeight - 1)) / 2;
            uint8_t* p = &pixels[(size_t(y) * kWidth + x) * 4];
            // The result lies between the two channel values, so it fits a byte; the cast cuts off
            // the fraction. Red from 255 to 232 at t = 0.5 is 243.5, stored as 243.
            p[0] = uint8_t(from.red() + (to.red() - from.red()) * t);
            p[1] = uint8_t(from.green() + (to.green() - from.green()) * t);
            p[2] = uint8_t(from.blue() + (to.blue() - from.blue()) * t);
            p[3] = 255;
        }
    }
    return pixels;
}

// The engine call receives an array of four slots. An item with a single picture leaves the second
// one null, and the last two are null here in every case.
void setTexture(void* item, void* texture, void* second = nullptr) {
    void* textures[4] = {texture, second, nullptr, nullptr};
    gsItemSetTexture(item, textures);
}

// Carries the picture from capture() to render(): the callback has no return value and ignores its
// first argument, so the result has to be left here.
QImage captured;

void capture(void*, void* frame) {
    const auto* f = static_cast<const QuelmTextureFrame*>(frame);
    QImage image(int(f->width), int(f->height), QImage::Format_RGBA8888);
    for (uint32_t y = 0; y < f->height; ++y) {
        // Copied row by row because the frame's stride may be larger than the 4 bytes per pixel
        // that are used (640 for a width of 160). The image then owns its pixels and does not
        // depend on the frame after the callback.
        std::memcpy(image.scanLine(int(y)), f->pixels + size_t(y) * f->stride, size_t(f->width) * 4);
    }
    captured = image;
}

// The transition `shader` halfway between the two pictures, as the timeline's transitions draw it:
// each neighbour through its own filter, the transition item reading both outputs.
QImage render(const char* shader, void* leftTexture, void* rightTexture) {
    void* scene = createGsScene(kWidth, kHeight);
    void* left = createGsItem(kWidth, kHeight);
    void* right = createGsItem(kWidth, kHeight);
    void* transition = createGsItem(kWidth, kHeight);
    // All three items join the scene, although the two neighbours are not meant to be drawn
    // directly; see gsItemDisableDraw below.
    for (void* item : {left, right, transition}) {
        gsItemSetVisible(item, true);
        gsSceneAddItem(scene, item);
    }
    setTexture(left, leftTexture);
    setTexture(right, rightTexture);
    gsItemSetShader(left, "rgba");
    gsItemSetShader(right, "rgba");
    void* leftFilter = createGsFilter(kWidth, kHeight);
    void* rightFilter = createGsFilter(kWidth, kHeight);
    gsFilterSetGsItem(leftFilter, left);
    gsFilterSetGsItem(rightFilter, right);
    void* leftOutput = gsFilterGetOutputTexture(leftFilter);
    void* rightOutput = gsFilterGetOutputTexture(rightFilter);
    setTexture(transition, leftOutput, rightOutput);
    // The output handles were fetched for this one transition and are given back here. The input
    // textures belong to main(), which uses them again for the next id.
    destroyGsTexture(leftOutput);
    destroyGsTexture(rightOutput);
    gsItemSetShader(transition, shader);
    void* constants = createGsConstantBuffer(64);
    // The progress, then the width divided by the height. These two floats fill only the first 8
    // of the buffer's 64 bytes, and their order must match what the shaders read.
    const float block[2] = {0.5f, float(kWidth) / float(kHeight)};
    gsConstantBufferUpdate(constants, block, sizeof block);
    gsItemSetConstantBuffer(transition, constants);
    gsItemDisableDraw(left);
    gsItemDisableDraw(right);
    gsFilterAttach(leftFilter);
    gsFilterAttach(rightFilter);

    // Cleared so that a drawing that delivers no frame returns a null image, which main() reports,
    // and not the picture of the transition before.
    captured = QImage();
    // The callback goes in as an untyped pointer, so the compiler cannot check its signature:
    // capture() must keep the parameters the engine calls it with.
    void* view = createGsView(kWidth, kHeight, reinterpret_cast<void*>(&capture), nullptr);
    gsViewSetPreviewPadding(view, 0);
    gsViewSetBackground(view, 0, 0, 0, 1);
    gsViewPresent(view);
    gsViewAttach(view);
    gsViewSetScene(view, scene);
    // One frame is driven by hand between enter and leave. The filters are handled before the
    // output because the transition item reads their textures.
    gsDeviceEnter();
    gsDeviceHandleFilter();
    gsDeviceOutputFrame(0, 1);
    gsDeviceDrawDisplay();
    gsDeviceLeave();
    gsViewDetach(view);
    destroyGsView(view);

    // Teardown runs from the users to the used: the filters are detached and destroyed before the
    // items they were given, and the scene goes last.
    gsFilterDetach(leftFilter);
    gsFilterDetach(rightFilter);
    destroyGsFilter(leftFilter);
    destroyGsFilter(rightFilter);
    destroyGsConstantBuffer(constants);
    for (void* item : {left, right, transition}) destroyGsItem(item);
    destroyGsScene(scene);
    return captured;
}

QImage framed(QImage image) {
    QPainter painter(&image);
    painter.setPen(QColor(0xC8, 0xC8, 0xC8));
    // An outline one pixel wide is drawn one pixel beyond the rectangle's width and height, so
    // both are reduced by one; otherwise the right and bottom edges would fall outside the image.
    painter.drawRect(image.rect().adjusted(0, 0, -1, -1));
    return image;
}

// Encodes the PNG in memory first, so it can be compared byte for byte with the file on disk. An
// equal file counts as success.
bool writeIfChanged(const QString& path, const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) return false;
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == bytes) return true;
    // Closed before the save, since some platforms do not let an open file be replaced.
    existing.close();
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile writes to a temporary file and puts it in place at commit(), so a failed write
    // leaves the earlier icon as it was.
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

} // namespace

// Exits with 2 on wrong usage, 1 on a failure and 0 when every icon is right. The first failing id
// ends the run; icons written before it stay.
int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: gen_transition_icons <shader folder> <runtime folder> <id>...\n");
        return 2;
    }
    const QDir shaders(QString::fromLocal8Bit(argv[1]));
    const QDir icons(QDir(QString::fromLocal8Bit(argv[2])).filePath(QStringLiteral("assets/images/transition")));
    if (!createGsDevice()) {
        std::fprintf(stderr, "gen_transition_icons: no engine device\n");
        return 1;
    }
    const QByteArray vertex = readText(shaders.filePath(QStringLiteral("tex.v.hlsl")));
    const std::vector<uint8_t> warm = gradient(QColor(0xFF, 0xB3, 0x47), QColor(0xE8, 0x4A, 0x5F));
    const std::vector<uint8_t> cool = gradient(QColor(0x3F, 0xD0, 0xC9), QColor(0x2B, 0x5F, 0xD9));
    void* leftTexture = createGsTexture(warm.data(), kWidth * 4, QUELM_FORMAT_RGBA8, kWidth, kHeight);
    void* rightTexture = createGsTexture(cool.data(), kWidth * 4, QUELM_FORMAT_RGBA8, kWidth, kHeight);
    bool ok = !vertex.isEmpty() && leftTexture && rightTexture;
    for (int i = 3; ok && i < argc; ++i) {
        const QString id = QString::fromLocal8Bit(argv[i]);
        const QByteArray pixel = readText(shaders.filePath(id + QStringLiteral(".p.hlsl")));
        if (pixel.isEmpty()) {
            std::fprintf(stderr, "gen_transition_icons: no shader %s\n", argv[i]);
            ok = false;
            break;
        }
        // The shader is registered under the id, the same name render() gives to gsItemSetShader,
        // so this has to come first. An id "fade" reads fade.p.hlsl and ends up in fade.png.
        gsDeviceAddShader(argv[i], vertex.constData(), pixel.constData());
        const QImage icon = render(argv[i], leftTexture, rightTexture);
        if (icon.isNull() || !writeIfChanged(icons.filePath(id + QStringLiteral(".png")), framed(icon))) {
            std::fprintf(stderr, "gen_transition_icons: cannot draw %s\n", argv[i]);
            ok = false;
        }
    }
    destroyGsTexture(leftTexture);
    destroyGsTexture(rightTexture);
    return ok ? 0 : 1;
}
