/*
 * Carries texture requests from the program to a handler function and turns the answers into
 * optional integers. The three texture methods go through invokeForInteger to invokeMethod, which
 * runs the handler and reports its standard exceptions as PlatformError. The installed channel is
 * one shared pointer, guarded by a mutex and filled on first use.
 */
#include "quelm/quelm_platform.h"

#include <mutex>

#include "quelm/quelm_error.h"

#ifdef QUELM_HAVE_TEXTURE_REGISTRY
#include "quelm_plugin.h"
#endif

namespace quelm {

namespace {

std::mutex instanceMutex;
std::shared_ptr<QuelmPlatform> installed;

} // namespace

QuelmPlatform& QuelmPlatform::instance() {
    std::lock_guard lock(instanceMutex);
    if (!installed) installed = std::make_shared<MethodChannelQuelm>();
    return *installed;
}

// Replacing the channel gives up ownership of the old one, so a reference taken from instance()
// must not be used afterwards unless something else still owns it. After a null pointer, the next
// instance() builds a MethodChannelQuelm again.
void QuelmPlatform::setInstance(std::shared_ptr<QuelmPlatform> platform) {
    std::lock_guard lock(instanceMutex);
    installed = std::move(platform);
}

MethodChannelQuelm::MethodChannelQuelm(Handler handler) : _handler(std::move(handler)) {}

QVariant MethodChannelQuelm::invokeMethod(const QString& method, const QVariantMap& arguments) {
    if (!_handler)
        throw PlatformError("No implementation found for method " + method.toStdString() + " on channel " +
                            channelName.toStdString());
    try {
        return _handler(method, arguments);
    } catch (const PlatformError&) {
        // PlatformError is a std::exception too; without this earlier catch its message would be
        // wrapped again as "output failed: ...".
        throw;
    } catch (const std::exception& e) {
        throw PlatformError(method.toStdString() + " failed: " + e.what());
    }
}

std::optional<std::int64_t> MethodChannelQuelm::invokeForInteger(const QString& method, const QVariantMap& arguments) {
    QVariant answer = invokeMethod(method, arguments);
    if (!answer.isValid() || answer.isNull()) return std::nullopt;
    bool ok = false;
    // A null answer has already returned nullopt, so a failed conversion is a real error: the text
    // "12" gives 12, while "abc" throws.
    qlonglong value = answer.toLongLong(&ok);
    if (!ok) throw PlatformError(method.toStdString() + " answered with a value that is not an integer");
    return static_cast<std::int64_t>(value);
}

std::optional<std::int64_t> MethodChannelQuelm::registerTexture() {
    return invokeForInteger(QStringLiteral("registerTexture"), {});
}

std::optional<std::int64_t> MethodChannelQuelm::output(std::int64_t textureId) {
    return invokeForInteger(QStringLiteral("output"), {{QStringLiteral("id"), QVariant::fromValue<qlonglong>(textureId)}});
}

std::optional<std::int64_t> MethodChannelQuelm::unregisterTexture(std::int64_t textureId) {
    return invokeForInteger(QStringLiteral("unregisterTexture"),
                            {{QStringLiteral("id"), QVariant::fromValue<qlonglong>(textureId)}});
}

MethodChannelQuelm::Handler MethodChannelQuelm::defaultHandler() {
#ifdef QUELM_HAVE_TEXTURE_REGISTRY
    return [](const QString& method, const QVariantMap& arguments) -> QVariant {
        if (method == QLatin1String("registerTexture")) return qlonglong(quelm_plugin::registerTexture());
        // registerTexture has returned by now, as it carries no id. A missing id reads as 0.
        qint64 id = arguments.value(QStringLiteral("id")).toLongLong();
        if (method == QLatin1String("output")) {
            std::int64_t handle = quelm_plugin::outputHandle(id);
            // A handle of 0 becomes an invalid QVariant, which invokeForInteger hands on as
            // nullopt.
            return handle ? QVariant(qlonglong(handle)) : QVariant();
        }
        if (method == QLatin1String("unregisterTexture"))
            return quelm_plugin::unregisterTexture(id) ? QVariant(qlonglong(id)) : QVariant();
        throw PlatformError("No implementation found for method " + method.toStdString() + " on channel " +
                            channelName.toStdString());
    };
#else
    return {};
#endif
}

} // namespace quelm
