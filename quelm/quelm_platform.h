#pragma once
// QuelmPlatform: the "quelm" texture channel between the program and the host's texture plugin.
//
// The channel has three methods: "registerTexture" (no arguments; a new texture id or null),
// "output" ({"id": id}; the native output handle that a view is created on, or null) and
// "unregisterTexture" ({"id": id}). The process has one instance, made on first use; tests put
// their own in its place. Called on the user-interface thread.
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace quelm {

class QuelmPlatform {
public:
    virtual ~QuelmPlatform() = default;

    virtual std::optional<std::int64_t> registerTexture() = 0;
    virtual std::optional<std::int64_t> output(std::int64_t textureId) = 0;
    virtual std::optional<std::int64_t> unregisterTexture(std::int64_t textureId) = 0;

    // The process's channel, a MethodChannelQuelm unless another was installed.
    static QuelmPlatform& instance();
    static void setInstance(std::shared_ptr<QuelmPlatform> platform);
};

// The channel over named method calls with map arguments, answered by the host's handler.
// An answer of an invalid QVariant is null; a handler that throws reaches the caller as
// PlatformError. Without a host handler every call fails with PlatformError.
class MethodChannelQuelm : public QuelmPlatform {
public:
    using Handler = std::function<QVariant(const QString& method, const QVariantMap& arguments)>;

    static inline const QString channelName = QStringLiteral("quelm");

    explicit MethodChannelQuelm(Handler handler = defaultHandler());

    std::optional<std::int64_t> registerTexture() override;
    std::optional<std::int64_t> output(std::int64_t textureId) override;
    std::optional<std::int64_t> unregisterTexture(std::int64_t textureId) override;

    // Invokes one channel method and waits for its answer.
    QVariant invokeMethod(const QString& method, const QVariantMap& arguments = {});

    // The host side of the channel: the texture registry of the plugin library.
    static Handler defaultHandler();

private:
    std::optional<std::int64_t> invokeForInteger(const QString& method, const QVariantMap& arguments);

    Handler _handler;
};

} // namespace quelm
