/*
 * Creates, fills and releases an engine constant buffer, keeping its address in the handle, where
 * 0 means that it holds nothing.
 */
#include "quelm/gs_constant_buffer.h"

#include "quelm/ffi/gs_constant_buffer_ffi.h"
#include "quelm/handle_detail.h"

namespace quelm {

GsConstantBuffer GsConstantBuffer::create(std::uint32_t size) {
    return GsConstantBuffer(fromEngine(GsConstantBufferFFI::createGsConstantBuffer(size)));
}

GsConstantBuffer& GsConstantBuffer::operator=(GsConstantBuffer&& other) noexcept {
    if (this != &other) {
        detail::releaseInDestructor("a constant buffer", [this] { releaseReference(); });
        // Leaves other empty, so its destructor does not release the buffer a second time.
        _address = std::exchange(other._address, 0);
    }
    return *this;
}

GsConstantBuffer::~GsConstantBuffer() {
    detail::releaseInDestructor("a constant buffer", [this] { releaseReference(); });
}

void GsConstantBuffer::releaseReference() {
    if (_address == 0) return;
    GsConstantBufferFFI::destroyGsConstantBuffer(toEngine(_address));
    _address = 0;
}

// The caller needs a live handle and a count within the size given to create; both are passed on
// as they are.
void GsConstantBuffer::update(const void* data, std::uint32_t count) const {
    GsConstantBufferFFI::gsConstantBufferUpdate(toEngine(_address), data, count);
}

} // namespace quelm
