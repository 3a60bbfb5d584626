/*
 * Checks a pixel buffer's layout before the engine reads it, then owns the resulting texture until
 * destroy() or the destructor releases it. Both create() overloads end in the span version, so the
 * checks stand in one place.
 */
#include "quelm/gs_texture.h"

#include "quelm/ffi/gs_texture_ffi.h"
#include "quelm/handle_detail.h"

namespace quelm {

std::optional<GsTexture> GsTexture::create(std::span<const std::uint8_t> buffer, std::uint32_t width,
                                           std::uint32_t height, std::uint32_t stride) {
    // Four bytes per pixel: a width of 1920 needs a stride of at least 7680. The 64-bit product
    // matters, since a width of 1073741824 times 4 would wrap to 0 in 32 bits and pass.
    if (std::uint64_t(stride) < std::uint64_t(width) * 4) return std::nullopt;
    // The last row counts with its full stride too: 1080 rows of 7680 bytes need 8294400 bytes.
    if (buffer.size() < std::uint64_t(height) * stride) return std::nullopt;
    EngineObject texture = GsTextureFFI::createGsTexture(buffer.data(), stride, 0, width, height);
    if (!texture) return std::nullopt;
    return GsTexture(fromEngine(texture));
}

std::optional<GsTexture> GsTexture::create(const QByteArray& buffer, std::uint32_t width, std::uint32_t height,
                                           std::uint32_t stride) {
    return create(std::span(reinterpret_cast<const std::uint8_t*>(buffer.constData()), std::size_t(buffer.size())),
                  width, height, stride);
}

GsTexture& GsTexture::operator=(GsTexture&& other) noexcept {
    if (this != &other) {
        detail::releaseInDestructor("a texture", [this] { destroy(); });
        // release() empties the other handle, so only one of the two gives the reference back.
        _address = other.release();
    }
    return *this;
}

GsTexture::~GsTexture() {
    detail::releaseInDestructor("a texture", [this] { destroy(); });
}

void GsTexture::destroy() {
    if (_address == 0) return;
    GsTextureFFI::destroyGsTexture(toEngine(_address));
    _address = 0;
}

bool GsTexture::bindShaderResource() const { return GsTextureFFI::gsTextureBindShaderResource(toEngine(_address), 0); }

void GsTexture::unbindShaderResource() const { GsTextureFFI::gsTextureUnbindShaderResource(toEngine(_address)); }

} // namespace quelm
