// Every view of these tests looks its texts up in the Chinese catalogue, the program's default,
// and our engine is bound once for the projects.
#include <gtest/gtest.h>

#include "quelm/gs_device.h"
#include "quelm/media_core.h"
#include "tressel/generated/localization_scope.h"

namespace {

class ChineseTexts : public ::testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(tressel::LocalizationScope::install(tressel::AppLocale(QStringLiteral("zh"))));
        // Projects made by the toolbar tests put their items into an engine scene.
        quelm::MediaCore::ensureInitialized(SHELL_ENGINE, SHELL_PLUGIN);
        ASSERT_TRUE(quelm::GsDevice::createGsDevice());
    }
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new ChineseTexts);

} // namespace
