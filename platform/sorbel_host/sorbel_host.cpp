/*
 * Reads two identifiers of this machine, a network hardware address and the text of an id file,
 * and returns nullopt when one cannot be had.
 */
#include "platform/sorbel_host/sorbel_host.h"

#include <QFile>
#include <QNetworkInterface>

namespace sorbel {

std::optional<QString> getMacAddress() {
    for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
        if (i.flags().testFlag(QNetworkInterface::IsLoopBack)) continue;
        const QString mac = i.hardwareAddress();
        if (mac.isEmpty() || mac == QLatin1String("00:00:00:00:00:00")) continue;
        return mac.toUpper();
    }
    return std::nullopt;
}

std::optional<QString> machineCodeFrom(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    // At most 256 bytes of the first line are read; trimming drops the line break, so a blank line
    // counts as no code.
    const QString code = QString::fromUtf8(file.readLine(256)).trimmed();
    if (code.isEmpty()) return std::nullopt;
    return code;
}

std::optional<QString> getMachineCode() { return machineCodeFrom(QStringLiteral("/etc/machine-id")); }

} // namespace sorbel
