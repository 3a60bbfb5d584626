#pragma once
// GsConstantBuffer: handle of one engine constant buffer (shader parameters of an item).
//
// Its size is fixed at creation; the layout of its bytes belongs to the shader that reads it.
// There is no destroy: the reference is released when the handle is dropped, so the owner keeps
// the handle for as long as an item uses the buffer. Move-only.
#include <cstdint>
#include <utility>

namespace quelm {

class GsConstantBuffer {
public:
    // A new buffer of `size` bytes; wrapped whatever the engine returns.
    static GsConstantBuffer create(std::uint32_t size);

    // A handle that holds nothing (as after destroy).
    GsConstantBuffer() = default;
    explicit GsConstantBuffer(std::uintptr_t address) : _address(address) {}
    GsConstantBuffer(GsConstantBuffer&& other) noexcept : _address(std::exchange(other._address, 0)) {}
    GsConstantBuffer& operator=(GsConstantBuffer&& other) noexcept;
    GsConstantBuffer(const GsConstantBuffer&) = delete;
    GsConstantBuffer& operator=(const GsConstantBuffer&) = delete;
    ~GsConstantBuffer();

    std::uintptr_t address() const { return _address; }

    // Copies `count` bytes from `data` into the buffer, from its start.
    void update(const void* data, std::uint32_t count) const;

private:
    void releaseReference();

    std::uintptr_t _address = 0;
};

} // namespace quelm
