#include "playback_support.h"

#include "quelm/gs_device.h"
#include "quelm/media_core.h"

namespace tressel::test {
namespace {

// The test thread plays the user-interface thread: our engine, bound next to the program.
class EngineEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        quelm::MediaCore::ensureInitialized();
        ASSERT_TRUE(quelm::GsDevice::createGsDevice());
    }
};

[[maybe_unused]] auto* const engineEnvironment = ::testing::AddGlobalTestEnvironment(new EngineEnvironment);

} // namespace
} // namespace tressel::test
