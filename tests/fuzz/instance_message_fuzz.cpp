// Feeds arbitrary bytes to the single-instance pipe's message decoder: it must never crash or
// hang, and a list it accepts must come back unchanged through the encoder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "tressel/ui/app/instance_message.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<QStringList> args = tressel::decodeInstanceMessage(bytes);
    if (!args) return 0;
    if (bytes.size() > tressel::kMaxInstanceMessageBytes) std::abort();
    if (tressel::decodeInstanceMessage(tressel::encodeInstanceMessage(*args)) != args) std::abort();
    return 0;
}
