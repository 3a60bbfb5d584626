// The "quelm" texture channel: method names, arguments and answers.
#include <gtest/gtest.h>

#include "quelm/quelm.h"

using namespace quelm;

namespace {

// One call as the channel's handler received it, kept so that names and arguments can be compared
// after the calls.
struct Recorded {
    QString method;
    QVariantMap arguments;
};

} // namespace

TEST(TextureChannel, MethodsAndArgumentsAreTheChannelsOwn) {
    std::vector<Recorded> recorded;
    auto channel = std::make_shared<MethodChannelQuelm>([&](const QString& method, const QVariantMap& arguments) {
        recorded.push_back({method, arguments});
        // Two methods get a number and anything else an empty answer, so unregisterTexture has to
        // come back as nullopt.
        if (method == "registerTexture") return QVariant(qlonglong(5));
        if (method == "output") return QVariant(qlonglong(0x7f001234));
        return QVariant();
    });
    // MediaCore reaches the channel through this shared instance, so it is set before the calls
    // are made.
    QuelmPlatform::setInstance(channel);
    MediaCore core;
    EXPECT_EQ(core.registerTexture(), 5);
    EXPECT_EQ(core.output(5), 0x7f001234);
    EXPECT_EQ(core.unregisterTexture(5), std::nullopt);
    // Removed before the assertion that may leave the test early, because the handler refers to a
    // vector that ends with this test.
    QuelmPlatform::setInstance(nullptr);
    ASSERT_EQ(recorded.size(), 3u);
    EXPECT_EQ(recorded[0].method, "registerTexture");
    EXPECT_TRUE(recorded[0].arguments.isEmpty());
    EXPECT_EQ(recorded[1].method, "output");
    EXPECT_EQ(recorded[1].arguments, (QVariantMap{{"id", qlonglong(5)}}));
    EXPECT_EQ(recorded[2].method, "unregisterTexture");
    EXPECT_EQ(recorded[2].arguments, (QVariantMap{{"id", qlonglong(5)}}));
}

TEST(TextureChannel, NullAnswersAndHostErrors) {
    // An empty answer is a valid "nothing" and gives nullopt, not an error.
    MethodChannelQuelm silent([](const QString&, const QVariantMap&) { return QVariant(); });
    EXPECT_EQ(silent.registerTexture(), std::nullopt);
    EXPECT_EQ(silent.output(1), std::nullopt);

    // The handler's own exception type must not reach the caller. It is turned into PlatformError.
    MethodChannelQuelm failing([](const QString&, const QVariantMap&) -> QVariant { throw std::runtime_error("gone"); });
    EXPECT_THROW(failing.registerTexture(), PlatformError);

    // The text "x" is no number, so it cannot serve as an address and counts as an error, unlike
    // the empty answer.
    MethodChannelQuelm odd([](const QString&, const QVariantMap&) { return QVariant(QStringLiteral("x")); });
    EXPECT_THROW(odd.output(1), PlatformError);

    // Without a handler nobody can answer, which is an error too.
    MethodChannelQuelm unanswered{MethodChannelQuelm::Handler()};
    EXPECT_THROW(unanswered.registerTexture(), PlatformError);
}
