#include "sorbel/net_api.h"

#include <QDebug>

#include "sorbel/sorbel.h"

namespace sorbel {

QString NetApi::_reqUrl(const Sorbel& client, const QString& path) {
    QString base = client.settings.baseUrl.trimmed();
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    return base + path;
}

QCoro::Task<std::optional<NetAnswer>> NetApi::versionCheck(Sorbel& client) {
    // No address is the normal state of a build that talks to no service: stay silent.
    if (!client.settings.hasAddress()) co_return std::nullopt;
    if (const QString problem = client.settings.problem(); !problem.isEmpty()) {
        qWarning().noquote() << "version check not sent:" << problem;
        co_return std::nullopt;
    }
    FieldMap fields = co_await NetUtils::baseMapParams(client);
    co_return co_await NetMgr::doPostEnc(_reqUrl(client, QStringLiteral("/versionCheck")), std::move(fields),
                                         QString(), client);
}

} // namespace sorbel
