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
    auto gathering = NetUtils::baseMapParams(client);
    FieldMap fields = co_await gathering;
    // Arguments held in locals: GCC 12 mishandles non-trivial temporaries inside co_await.
    const QString url = _reqUrl(client, QStringLiteral("/versionCheck"));
    const QString token;
    QCoro::Task<NetAnswer> posting = NetMgr::doPostEnc(url, std::move(fields), token, client);
    NetAnswer answer = co_await std::move(posting);
    co_return answer;
}

} // namespace sorbel
