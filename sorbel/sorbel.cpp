/*
 * Holds the client's configuration and runs the version check that may end the program. Settings
 * come from the configuration with environment overrides and are judged by problem();
 * SorbelHostCalls::platform() supplies the machine's answers through replaceable functions.
 * doVersionCheck obtains the channel id, calls doConfig and only then starts Sorbel::versionCheck,
 * which passes the client to NetApi. On the stop code, versionCheck runs the exit hooks in a fixed
 * order before leaving.
 */
#include "sorbel/sorbel.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkProxyFactory>
#include <QSysInfo>
#include <QUrl>
#include <cstdio>
#include <cstdlib>

#include "sorbel/net_api.h"
#include "tressel/app_config/app_config.h"
#include "tressel/embeded_plugin/logger.h"
#include "tressel/runtime/task_helpers.h"

#if __has_include("platform/sorbel_host/sorbel_host.h")
#include "platform/sorbel_host/sorbel_host.h"
// Defined only when the host header can be found; otherwise platform() supplies calls that return
// no machine identifiers.
#define TRESSEL_HAS_SORBEL_HOST 1
#endif

namespace sorbel {
namespace {

QString environmentOr(const char* name, const QString& fallback) {
    const QByteArray value = qgetenv(name);
    // A variable that is set but empty counts as unset, so it cannot blank out a configured value.
    return value.isEmpty() ? fallback : QString::fromUtf8(value);
}

bool isLoopbackHost(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
    // QHostAddress parses literal addresses only and does no name lookup, so any host name other
    // than "localhost" ends up null and is refused.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

ProxySettings systemProxy(const QString& url) {
    const QList<QNetworkProxy> proxies = QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(QUrl(url)));
    for (const QNetworkProxy& proxy : proxies) {
        // Entries that mean a direct connection or name no host are passed over; the first
        // remaining one wins. Host "proxy" with port 8080 gives "proxy:8080". If none remains, the
        // result is disabled.
        if (proxy.type() == QNetworkProxy::NoProxy || proxy.type() == QNetworkProxy::DefaultProxy) continue;
        if (proxy.hostName().isEmpty()) continue;
        return {true, proxy.hostName() + QLatin1Char(':') + QString::number(proxy.port())};
    }
    return {};
}

} // namespace

ServiceSettings ServiceSettings::fromValues(const QString& url, const QString& aesKey, const QString& signSalt) {
    ServiceSettings settings;
    // Each value is overridden on its own, so an address from the file can go with a key from the
    // environment. Only the address is trimmed; spaces in the key or salt count.
    settings.baseUrl = environmentOr("TRESSEL_SERVICE_URL", url).trimmed();
    settings.aesKey = environmentOr("TRESSEL_SERVICE_AES_KEY", aesKey).toUtf8();
    settings.signSalt = environmentOr("TRESSEL_SERVICE_SIGN_SALT", signSalt);
    return settings;
}

ServiceSettings ServiceSettings::fromConfig(const tressel::AppConfig& config) {
    return fromValues(config.serviceUrl, config.serviceAesKey, config.serviceSignSalt);
}

// Checks run in order and the first failure is reported, so an empty text means that all of them
// passed.
QString ServiceSettings::problem() const {
    if (!hasAddress()) return QStringLiteral("no service address");
    const QUrl url(baseUrl, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return QStringLiteral("the service address is not a valid address");
    const bool https = url.scheme() == QLatin1String("https");
    // Plain http is accepted only for this machine, which allows a local service without a
    // certificate.
    const bool localHttp = url.scheme() == QLatin1String("http") && isLoopbackHost(url.host());
    if (!https && !localHttp) return QStringLiteral("the service address must be an https address");
    // The length is that of the UTF-8 bytes: 16 characters with one "é" among them make 17 bytes
    // and are refused.
    if (aesKey.size() != 16) return QStringLiteral("the service AES key must be 16 bytes");
    if (signSalt.isEmpty()) return QStringLiteral("no service signing salt");
    return {};
}

ApplicationInfo ApplicationInfo::current() {
    ApplicationInfo info;
    info.version = QCoreApplication::applicationVersion();
    if (info.version.isEmpty()) info.version = QStringLiteral(TRESSEL_VERSION);
    const QString program = QCoreApplication::applicationFilePath();
    // Without a program path the date keeps its default, invalid state, which stands for unknown.
    if (!program.isEmpty()) info.lastUpdate = QFileInfo(program).lastModified();
    return info;
}

SorbelHostCalls SorbelHostCalls::platform() {
    SorbelHostCalls calls;
#ifdef TRESSEL_HAS_SORBEL_HOST
    calls.getMacAddress = []() -> QCoro::Task<std::optional<QString>> { co_return ::sorbel::getMacAddress(); };
    calls.getMachineCode = []() -> QCoro::Task<std::optional<QString>> { co_return ::sorbel::getMachineCode(); };
#else
    calls.getMacAddress = []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
    calls.getMachineCode = []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
#endif
    calls.getDeviceName = [] { return QSysInfo::machineHostName(); };
    calls.packageInfo = []() -> QCoro::Task<ApplicationInfo> { co_return ApplicationInfo::current(); };
    calls.readSystemProxy = systemProxy;
    return calls;
}

Sorbel& Sorbel::instance() {
    static Sorbel client;
    return client;
}

Sorbel::Sorbel() {
    // _Exit runs no static destructors or atexit handlers and need not flush C streams, so they
    // are flushed first.
    exitHooks.exit = [](int code) {
        std::fflush(nullptr);
        std::_Exit(code);
    };
}

void Sorbel::doConfig(qint64 id) {
    appName = QStringLiteral("Tressel");
    productType = 2000;
    channelId = id;
    // The proxy reader is the platform's own and needs no set-up here; the flag stays off.
}

QCoro::Task<std::optional<QString>> Sorbel::getMacAddress() {
    // An unset hook means "unknown"; calling an empty std::function would throw
    // std::bad_function_call.
    if (!host.getMacAddress) co_return std::nullopt;
    auto asking = host.getMacAddress();
    co_return co_await asking;
}

QCoro::Task<std::optional<QString>> Sorbel::getMachineCode() {
    if (!host.getMachineCode) co_return std::nullopt;
    auto asking = host.getMachineCode();
    co_return co_await asking;
}

QString Sorbel::getDeviceName() { return host.getDeviceName ? host.getDeviceName() : QString(); }

QCoro::Task<std::optional<NetAnswer>> Sorbel::versionCheck() {
    auto checking = NetApi::versionCheck(*this);
    std::optional<NetAnswer> answer = co_await checking;
    if (answer && answer->errcode == kStopErrorCode) {
        // The service wants this copy to stop. Ending at once would lose a running export's
        // file and every unsaved edit, so both are secured first; then the program leaves
        // quietly with exit code 0.
        const ExitHooks hooks = exitHooks;
        // The copy above keeps the callables alive across the awaits even if exitHooks is
        // reassigned. Each hook has its own try block, so a failed cancellation still lets the
        // auto-save run.
        try {
            if (hooks.cancelExport) {
                auto cancelling = hooks.cancelExport();
                co_await cancelling;
            }
        } catch (const std::exception& e) {
            qWarning() << "cancelling the export before exit failed:" << e.what();
        }
        try {
            if (hooks.writeAutoSave) {
                auto saving = hooks.writeAutoSave();
                co_await saving;
            }
        } catch (const std::exception& e) {
            qWarning() << "writing the auto-save file before exit failed:" << e.what();
        }
        // The default hook does not return. A replaced one may, and the caller then receives the
        // answer as usual.
        if (hooks.exit) hooks.exit(0);
    }
    co_return answer;
}

QCoro::Task<> doVersionCheck(std::function<QCoro::Task<std::optional<qint64>>()> getChannelId, Sorbel& client) {
    std::optional<qint64> channel;
    if (getChannelId) {
        // Held in a local: GCC 12 mishandles non-trivial temporaries inside co_await.
        QCoro::Task<std::optional<qint64>> asking = getChannelId();
        channel = co_await std::move(asking);
    }
    // Must come before the check starts, because the request fields are read from the client.
    client.doConfig(channel.value_or(0));
    // The client is a parameter, not a capture: the coroutine frame keeps its parameters, while
    // the temporary lambda is gone after this statement. QCoro tasks start at once and run on when
    // the Task is dropped, so client must outlive the check. Errors are caught inside because
    // nobody awaits the result.
    [](Sorbel& client) -> QCoro::Task<> {
        try {
            auto checking = client.versionCheck();
            co_await checking;
        } catch (const std::exception& e) {
            tressel::Logger::logf(QStringLiteral("version check failed: ") + QString::fromUtf8(e.what()));
        } catch (...) {
            tressel::Logger::logf(QStringLiteral("version check failed"));
        }
    }(client);
}

} // namespace sorbel
