// Binding a thread, resolving symbols lazily and failing cleanly, against the stand-in engine.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "mock_engine.h"
#include "quelm/quelm.h"
#include "quelm/quelm_ffi.h"

using namespace quelm;

namespace {

// Runs the call and returns the message of the expected error. An exception of another type is not
// caught here and fails the test by itself. When nothing is thrown, the failure is recorded and
// the empty string makes a later search for a name fail as well.
template <typename Error>
std::string errorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const Error& e) {
        return e.what();
    }
    ADD_FAILURE() << "no error thrown";
    return {};
}

} // namespace

TEST(EngineBinding, MissingSymbolIsNamedOnEveryTryAndOthersStillWork) {
    mock::onBoundThread([] {
        GsView view = GsView::create(640, 360, 7);
        // Symbols are looked up when they are first needed, so creating the view succeeds although
        // the mock lacks gsViewSetClampX. Repeating the call checks that a failed lookup is
        // reported by name again and is not remembered as resolved.
        for (int attempt = 0; attempt < 3; ++attempt) {
            std::string message = errorOf<SymbolNotFoundError>([&] { view.setClampX(12); });
            EXPECT_NE(message.find("gsViewSetClampX"), std::string::npos) << message;
        }
        // The neighbouring function in the same table must still resolve after the three failures.
        view.setClampY(3);
        EXPECT_EQ(view.size(), QSizeF(640, 360));
        EXPECT_EQ(mock::count("gsViewSetClampY(3)"), 1);
    });
}

TEST(EngineBinding, UnboundThreadFailsBeforeCallingTheEngine) {
    mock::onBoundThread([] {}); // another thread's binding must not leak into this one
    // Empties the log, so that the check at the end sees only what the unbound calls below might
    // add.
    mock::clear();
    // Each entry pairs a function table with one operation that needs it. The operation must fail
    // with an error that names that table. The raw output is built on address 1, which is no
    // object, so start has to fail before the engine could use it.
    const std::vector<std::pair<const char*, std::function<void()>>> operations = {
        {"GsDeviceFFI", [] { GsDevice::createGsDevice(); }},
        {"GsDeviceFFI", [] { GsDevice::enterContext(); }},
        {"GsContextFFI", [] { GsContext::bindShader(); }},
        {"GsTextureFFI", [] { GsTexture::create(QByteArray(16, '\0'), 2, 2, 8); }},
        {"GsConstantBufferFFI", [] { GsConstantBuffer::create(64); }},
        {"GsSceneFFI", [] { GsScene::create(1280, 720); }},
        {"GsItemFFI", [] { GsItem::create(10, 10); }},
        {"GsViewFFI", [] { GsView::setDrawFunction([](std::uintptr_t) {}); }},
        {"GsFilterFFI", [] { GsFilter::create(8, 8); }},
        {"GsOutputRawFFI", [] { GsOutputRaw(1).start({}); }},
        {"BlockingAudioMixerFFI", [] { BlockingAudioMixer::create(); }},
        {"SoundTouchControllerFFI", [] { SoundTouchController::create(200); }},
    };
    // This thread runs without binding, although an earlier thread in the same process was bound.
    // That is what shows that binding is kept per thread.
    mock::onFreshThread([&] {
        for (auto& [table, call] : operations) {
            std::string message = errorOf<UninitializedFieldError>(call);
            // For the scene entry, for example, the message has to contain "GsSceneFFI._lookup",
            // the field that was read before it was set.
            EXPECT_NE(message.find(std::string(table) + "._lookup"), std::string::npos) << message;
        }
        EXPECT_FALSE(MediaCore::isInitialized());
    });
    EXPECT_TRUE(mock::calls().empty());
}

TEST(EngineBinding, SecondBindOnOneThreadFailsNamingSetTexturePtr) {
    mock::onBoundThread([] {
        // The helper thread is already bound, so this is the second bind on it. The error has to
        // name setTexturePtr as the field that was set before.
        std::string message = errorOf<AlreadyInitializedError>([] { mock::bind(); });
        EXPECT_NE(message.find("setTexturePtr"), std::string::npos);
    });
}

TEST(EngineBinding, EachNewThreadBindsAgain) {
    // Each run gets a new thread that has to find itself bound and able to create an item. The
    // three runs make three createGsItem calls, but only the last one is left in the log.
    for (int run = 0; run < 3; ++run) {
        mock::onBoundThread([] {
            EXPECT_TRUE(MediaCore::isInitialized());
            GsItem::create(4, 4);
        });
    }
    EXPECT_EQ(mock::count("createGsItem(4,4)"), 1); // the log is cleared by each binding thread
}

TEST(EngineBinding, EngineLibraryThatDoesNotOpenIsNamedAndBindsNothing) {
    mock::onFreshThread([] {
        // The first path is the engine and the second the plugin. Only the engine path is wrong
        // here, so the message must name that one.
        std::string message =
            errorOf<LibraryLoadError>([] { MediaCore::ensureInitialized("libno_such_engine.so", QUELM_MOCK_PLUGIN); });
        EXPECT_NE(message.find("libno_such_engine.so"), std::string::npos) << message;
        // The failed load must leave the device table unset too. The returned text is not needed,
        // because errorOf records a failure itself if nothing is thrown.
        errorOf<UninitializedFieldError>([] { GsDevice::createGsDevice(); });
    });
}

TEST(EngineBinding, MissingPluginLeavesOnlyTheDeviceBound) {
    mock::onFreshThread([] {
        std::string message =
            errorOf<LibraryLoadError>([] { MediaCore::ensureInitialized(QUELM_MOCK_ENGINE, "libno_such_plugin.so"); });
        EXPECT_NE(message.find("libno_such_plugin.so"), std::string::npos) << message;
        // The device table is bound before the plugin is opened, so device calls work even though
        // ensureInitialized threw. The item table comes later and stays unset.
        EXPECT_TRUE(GsDevice::createGsDevice());
        errorOf<UninitializedFieldError>([] { GsItem::create(1, 1); });
        // Creating a view passes the plugin's function to the engine, so it needs setTexturePtr
        // first. It therefore fails on the same field as reading the pointer directly.
        for (auto call : std::vector<std::function<void()>>{[] { QuelmFFI::setTexturePtr(); },
                                                             [] { GsView::create(8, 8, 1); }}) {
            std::string field = errorOf<UninitializedFieldError>(call);
            EXPECT_NE(field.find("setTexturePtr"), std::string::npos) << field;
        }
    });
}

TEST(EngineBinding, ViewIsCreatedWithThePluginFunctionAndTheOutputHandle) {
    mock::onBoundThread([] {
        // Opening a library that the process has already loaded gives the same mapping, so dlsym
        // returns the very address that the binding passed to the engine.
        void* plugin = dlopen(QUELM_MOCK_PLUGIN, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(plugin, nullptr);
        char expected[128];
        // The address differs from run to run, so the expected text is built with the same %p
        // format that the mock uses for its log.
        std::snprintf(expected, sizeof expected, "createGsView(1000,600,%p,42)", dlsym(plugin, "QuelmPluginCApiSetTexture"));
        GsView view = GsView::create(1000, 600, 42);
        EXPECT_EQ(mock::count(expected), 1) << mock::calls().front();
    });
}

TEST(EngineBinding, ValuesCrossTheBoundaryAsTheEngineExpects) {
    mock::onBoundThread([] {
        // This value does not fit in 32 bits, so a cut-off on the way to the engine would show in
        // the log. The wrapper adds the second argument, 1.
        GsDevice::outputFrame(123456789012ull);
        GsDevice::addShader("clip_box", "v src", "p src");
        // The engine takes these in another order than the wrapper: 0.25 goes before the 640 and
        // 360 of the viewport, as the expected text shows.
        GsContext::drawRect({1.5, -2}, {30, 40}, {640, 360}, 0.25);
        GsItem item = GsItem::create(320.5, 240);
        item.setPos(-10.25, 20);
        EXPECT_EQ(item.pos(), QPointF(-10.25, 20));
        item.setShader("i420_bt709");
        GsView view = GsView::create(10, 10, 1);
        // The engine takes whole numbers here and the wrapper rounds to the nearest: 99.5 becomes
        // 100 and 10.4 becomes 10.
        view.setSize(99.5, 10.4);
        GsTexture texture = *GsTexture::create(QByteArray(16, '\x7f'), 2, 2, 8);
        EXPECT_TRUE(texture.bindShaderResource());
        // The fractions used above, such as 1.5, 0.25 and 320.5, are exact in a float, so the
        // narrowing from double leaves the logged text unchanged. The texture's first=127 is the
        // byte 0x7f read through the pointer that was passed.
        for (const char* call : {"gsDeviceOutputFrame(123456789012,1)", "gsDeviceAddShader(clip_box,v src,p src)",
                                 "gsContextDrawRect(1.5,-2,30,40,0.25,640,360)", "createGsItem(320.5,240)",
                                 "gsItemSetPos(-10.25,20)", "gsItemSetShader(i420_bt709)", "gsViewSetSize(100,10)",
                                 "createGsTexture(8,0,2,2,first=127)", "gsTextureBindShaderResource(0)"})
            EXPECT_EQ(mock::count(call), 1) << call;
    });
}

TEST(EngineBinding, TextureBufferTooShortForItsRowsIsRefusedWithoutAnEngineCall) {
    mock::onBoundThread([] {
        EXPECT_FALSE(GsTexture::create(QByteArray(15, '\0'), 2, 2, 8)); // needs 2 rows of 8 bytes
        // The buffer is long enough, but 4 pixels of 4 bytes need 16 bytes in a row and the stride
        // is only 8.
        EXPECT_FALSE(GsTexture::create(QByteArray(64, '\0'), 4, 2, 8));  // row shorter than 4 pixels
        EXPECT_EQ(mock::count("createGsTexture"), 0);
        // With zero rows and zero width the size checks have nothing to refuse, so the call gets
        // through. The mock logs it and returns null, which comes back as an empty optional. That
        // is why the count goes from 0 to 1.
        EXPECT_FALSE(GsTexture::create(QByteArray(), 0, 0, 0)); // the engine refuses an empty one
        EXPECT_EQ(mock::count("createGsTexture"), 1);
        // A longer buffer is fine: the engine reads height rows of stride bytes.
        EXPECT_TRUE(GsTexture::create(QByteArray(100, '\0'), 2, 2, 8));
    });
}

TEST(EngineBinding, SetTextureFillsAllFourSlots) {
    mock::onBoundThread([] {
        GsItem item = GsItem::create(2, 2);
        auto a = GsTexture::create(QByteArray(16, '\0'), 2, 2, 8);
        auto b = GsTexture::create(QByteArray(16, '\0'), 2, 2, 8);
        // The engine reads four slots, so the wrapper must fill those not given with null. Three
        // textures log as 1,1,1,0, one texture as 1,0,0,0, and an empty optional clears the four
        // slots.
        item.setTexture(&*a, &*b, &*a);
        item.setTexture(a);
        item.setTexture(std::optional<GsTexture>());
        EXPECT_EQ(mock::count("gsItemSetTexture(1,1,1,0)"), 1);
        EXPECT_EQ(mock::count("gsItemSetTexture(1,0,0,0)"), 1);
        EXPECT_EQ(mock::count("gsItemSetTexture(0,0,0,0)"), 1);
    });
}

TEST(EngineBinding, SceneItemsAskTheEngineEachTime) {
    mock::onBoundThread([] {
        GsScene scene = GsScene::create(1280, 720);
        EXPECT_TRUE(scene.items().empty());
        // The wrapper asks for the item count first and passes it as the capacity, which is 0 for
        // an empty scene.
        EXPECT_EQ(mock::count("gsSceneGetItems(0)"), 1);
        GsItem item = GsItem::create(5, 5);
        scene.addItem(item);
        EXPECT_EQ(scene.items().size(), 1u);
        EXPECT_EQ(scene.size(), QSizeF(1280, 720));
        // After destroy the handle holds no address. items() must then answer with an empty list
        // without calling the engine, so the log, cleared just after the destroy, stays empty.
        scene.destroy();
        mock::clear();
        EXPECT_TRUE(scene.items().empty());
        EXPECT_TRUE(mock::calls().empty());
    });
}
