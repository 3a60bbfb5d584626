#pragma once
// NetApi: the service's operations, each one address below the base and its fields.
#include <QCoro/QCoroTask>
#include <optional>

#include "sorbel/net_mgr.h"

namespace sorbel {

class NetApi {
public:
    // The base address followed by `path`.
    static QString _reqUrl(const Sorbel& client, const QString& path);

    // "/versionCheck" with the base fields and an empty token; nothing (no request, no error
    // logged) without a service address, and nothing with a warning when the settings cannot
    // be used.
    static QCoro::Task<std::optional<NetAnswer>> versionCheck(Sorbel& client);
};

} // namespace sorbel
