#pragma once
// The host side of the "sorbel" calls: what identifies this machine to the service.
#include <QString>
#include <optional>

namespace sorbel {

// "getMacAddress": the hardware address of the first interface that is not the loopback and
// has one, as "AA:BB:CC:DD:EE:FF"; nothing when there is none.
std::optional<QString> getMacAddress();

// "getMachineCode": the machine's id from /etc/machine-id (the text of its first line);
// nothing when the file is missing or empty.
std::optional<QString> getMachineCode();

// The same, read from `path` (tests point it at their own file).
std::optional<QString> machineCodeFrom(const QString& path);

} // namespace sorbel
