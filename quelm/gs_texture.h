#pragma once
// GsTexture: handle of one engine texture.
//
// Owns one engine reference: destroy() releases it once, and dropping an undestroyed handle
// releases it too. An item that a texture was set on holds its own reference, so a texture
// handle may be destroyed right after setTexture and the item keeps drawing it. Move-only.
#include <QByteArray>
#include <cstdint>
#include <optional>
#include <span>

namespace quelm {

class GsTexture {
public:
    // Uploads 8-bit RGBA pixels (rows top to bottom, `stride` bytes apart); the engine copies
    // them during the call. Nothing when the engine refuses, and nothing without any engine call
    // when the buffer cannot hold `height` rows of `stride` bytes or a row is shorter than
    // `width` pixels, since the engine would read past the buffer.
    static std::optional<GsTexture> create(std::span<const std::uint8_t> buffer, std::uint32_t width,
                                           std::uint32_t height, std::uint32_t stride);
    static std::optional<GsTexture> create(const QByteArray& buffer, std::uint32_t width, std::uint32_t height,
                                           std::uint32_t stride);

    // A handle that holds nothing (as after destroy).
    GsTexture() = default;
    // Takes over the reference that comes with an address the engine or the host produced.
    explicit GsTexture(std::uintptr_t address) : _address(address) {}
    GsTexture(GsTexture&& other) noexcept : _address(other.release()) {}
    GsTexture& operator=(GsTexture&& other) noexcept;
    GsTexture(const GsTexture&) = delete;
    GsTexture& operator=(const GsTexture&) = delete;
    ~GsTexture();

    std::uintptr_t address() const { return _address; }
    void destroy();

    // Binds the texture for the next GsContext::drawRect calls (slot 0).
    bool bindShaderResource() const;
    void unbindShaderResource() const;

private:
    std::uintptr_t release() noexcept { return std::exchange(_address, 0); }

    std::uintptr_t _address = 0;
};

} // namespace quelm
