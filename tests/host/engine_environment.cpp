// Binds our engine on the test thread once, so that decoded frames can become textures.
#include <gtest/gtest.h>

#include "quelm/gs_device.h"
#include "quelm/media_core.h"

namespace {

class EngineEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        quelm::MediaCore::ensureInitialized(HOST_ENGINE, HOST_PLUGIN);
        ASSERT_TRUE(quelm::GsDevice::createGsDevice());
    }
};

[[maybe_unused]] auto* const engineEnvironment = ::testing::AddGlobalTestEnvironment(new EngineEnvironment);

} // namespace
