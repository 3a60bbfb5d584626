#include "render_support.h"

#include "quelm/gs_device.h"
#include "quelm/media_core.h"

namespace tressel::test {
namespace {

// The test thread plays the user-interface thread: it binds the engine next to the program
// and creates the device; every preview render thread binds for itself.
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
