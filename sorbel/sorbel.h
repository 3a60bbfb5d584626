#pragma once
// Sorbel: the client of the maker's service, one per process (instance()).
//
// It carries what identifies this program to the service (app name, product type, channel id),
// the service settings (base address, AES key, signing salt: never built in, see
// ServiceSettings), the user's choice of the system proxy (off at every start, not stored), the
// machine identifiers of the host's "sorbel" calls, and the hooks the program runs before the
// service's stop code -10010 ends it. Every hook is replaceable, so tests and the shell inject
// their own. User-interface thread only.
#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

#include "sorbel/net_mgr.h"

namespace tressel {
class AppConfig;
}

namespace sorbel {

// Where the service is and the secrets shared with it. All three come from the settings file
// (section "Service": "url", "aesKey", "signSalt") or, taking precedence, from the environment
// (TRESSEL_SERVICE_URL, TRESSEL_SERVICE_AES_KEY, TRESSEL_SERVICE_SIGN_SALT). Without an address
// no request is ever sent.
struct ServiceSettings {
    QString baseUrl;    // ends in "/goapi"; https, or http to this machine only
    QByteArray aesKey;  // 16 bytes
    QString signSalt;

    static ServiceSettings fromValues(const QString& url, const QString& aesKey, const QString& signSalt);
    static ServiceSettings fromConfig(const tressel::AppConfig& config);
    bool hasAddress() const { return !baseUrl.trimmed().isEmpty(); }
    // Empty when the settings can be used for a request, else why not (never holding a secret).
    QString problem() const;
};

// The platform's application information: the version text and the time of the last update
// (invalid when unknown).
struct ApplicationInfo {
    QString version;
    QDateTime lastUpdate;

    // The running program's: its application version (the build's version when none is set)
    // and the modification time of its executable.
    static ApplicationInfo current();
};

// The system's proxy settings as the request layer reads them.
struct ProxySettings {
    bool enabled = false;
    QString server; // "host:port"
};

// What the client asks the machine and the host.
struct SorbelHostCalls {
    std::function<QCoro::Task<std::optional<QString>>()> getMacAddress;
    std::function<QCoro::Task<std::optional<QString>>()> getMachineCode;
    std::function<QString()> getDeviceName;
    std::function<QCoro::Task<ApplicationInfo>()> packageInfo;
    // Throws when the settings cannot be read.
    std::function<ProxySettings(const QString& url)> readSystemProxy;

    // The machine's own: the "sorbel" host calls when the host is built in, the computer's
    // name, this program's information and the system proxy of the desktop.
    static SorbelHostCalls platform();
};

// Run, in this order, when the service answers -10010, before the program ends with exit
// code 0: a running export is cancelled and a modified project is written to its auto-save
// file, so nothing of the user's work is lost and recovery is offered at the next start.
struct ExitHooks {
    std::function<QCoro::Task<>()> cancelExport;
    std::function<QCoro::Task<>()> writeAutoSave;
    std::function<void(int code)> exit; // ends the process; the default leaves at once
};

class Sorbel {
public:
    static constexpr int kStopErrorCode = -10010;

    static Sorbel& instance();
    Sorbel();

    // Sets the app name "Tressel", product type 2000 and the channel id.
    void doConfig(qint64 channelId);

    // The version check: nothing (no request) without a usable service address; otherwise the
    // answer, unless it carries -10010, which runs the exit hooks and ends the program. An error
    // while the fields are gathered escapes to the caller.
    QCoro::Task<std::optional<NetAnswer>> versionCheck();

    QCoro::Task<std::optional<QString>> getMacAddress();
    QCoro::Task<std::optional<QString>> getMachineCode();
    QString getDeviceName();

    QString appName;
    int productType = 0;
    qint64 channelId = 0;
    bool useSystemProxy = false;

    ServiceSettings settings;
    SorbelHostCalls host = SorbelHostCalls::platform();
    ExitHooks exitHooks;
};

// The main view's start of the check: the host's channel id (none counts as 0) configures the
// client, then the check runs without being awaited. A failure while the fields are gathered
// is logged at the fatal level and the program goes on.
QCoro::Task<> doVersionCheck(std::function<QCoro::Task<std::optional<qint64>>()> getChannelId,
                             Sorbel& client = Sorbel::instance());

} // namespace sorbel
