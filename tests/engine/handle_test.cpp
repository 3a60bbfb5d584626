// Handle objects own one engine reference each and release it exactly once, whatever the order
// in which handles, getter results and draw-callback handles are dropped.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <numeric>
#include <optional>

#include "mock_engine.h"
#include "quelm/quelm.h"

using namespace quelm;

namespace {

// destroy twice, then drop: one release. Drop undestroyed: one release. An empty handle: none. A moved-from handle
// releases nothing, and moving onto a live handle releases what that handle held.
template <typename Handle>
void expectReleasedOnce(const std::function<Handle()>& make, const std::string& release, bool hasDestroy) {
    // The log may already hold releases of this kind, so only the difference counts.
    int before = mock::count(release);
    // Some handle types have no destroy method. The compile-time check leaves the block out for
    // them, as it would not compile otherwise.
    if constexpr (requires(Handle h) { h.destroy(); }) {
        if (hasDestroy) {
            Handle h = make();
            h.destroy();
            h.destroy();
            EXPECT_EQ(h.address(), 0u);
        }
    }
    { Handle dropped = make(); }
    { Handle empty; } // holds nothing, releases nothing
    {
        // The first object travels from a to b to c, and c gives up its own object when it takes
        // over b's. Two objects are made here, so the block must log two releases.
        Handle a = make();
        Handle b = std::move(a);
        EXPECT_EQ(a.address(), 0u);
        Handle c = make();
        c = std::move(b); // releases c's own object
    }
    // The block with the moves gives 2 releases and the dropped handle 1, which makes 3. The
    // handle that is destroyed twice adds 1 more for kinds that have destroy.
    EXPECT_EQ(mock::count(release) - before, hasDestroy ? 4 : 3) << release;
}

} // namespace

TEST(EngineHandles, EveryKindReleasesExactlyOnce) {
    mock::onBoundThread([] {
        int live = mock::live();
        // The raw output factory below needs a scene. It is made after the live count was taken,
        // so it has to be destroyed before the final comparison.
        GsScene scene = GsScene::create(8, 8);
        expectReleasedOnce<GsTexture>([] { return *GsTexture::create(QByteArray(16, '\0'), 2, 2, 8); },
                                      "destroyGsTexture", true);
        expectReleasedOnce<GsConstantBuffer>([] { return GsConstantBuffer::create(64); }, "destroyGsConstantBuffer", false);
        expectReleasedOnce<GsScene>([] { return GsScene::create(4, 4); }, "destroyGsScene", true);
        expectReleasedOnce<GsItem>([] { return GsItem::create(4, 4); }, "destroyGsItem", true);
        expectReleasedOnce<GsView>([] { return GsView::create(4, 4, 1); }, "destroyGsView", true);
        expectReleasedOnce<GsFilter>([] { return GsFilter::create(4, 4); }, "destroyGsFilter", true);
        expectReleasedOnce<GsOutputRaw>([&] { return GsOutputRaw::create(scene, 4, 4); }, "destroyGsOutputRaw", true);
        expectReleasedOnce<BlockingAudioMixer>([] { return BlockingAudioMixer::create(); }, "destroyBlockingAudioMixer", true);
        expectReleasedOnce<SoundTouchController>([] { return SoundTouchController::create(150); },
                                                 "destroySoundTouchController", false);
        scene.destroy();
        EXPECT_EQ(mock::badReleases(), 0);
        EXPECT_EQ(mock::live(), live + 0 /* filters' textures end with their filters */);
    });
}

TEST(EngineHandles, GetterHandlesCarryTheirOwnReferenceInAnyDropOrder) {
    mock::onBoundThread([] {
        const int baseline = mock::live();
        std::array<int, 6> order;
        // The order has to start sorted, since next_permutation returns false as soon as it gets
        // back to the sorted order. Starting elsewhere would skip permutations.
        std::iota(order.begin(), order.end(), 0);
        int permutations = 0;
        do {
            // Optionals let each handle be dropped at a chosen step instead of at the end of the
            // scope.
            std::optional<GsScene> scene = GsScene::create(64, 64);
            std::optional<GsItem> first = GsItem::create(1, 1), second = GsItem::create(2, 2);
            scene->addItem(*first);
            scene->addItem(*second);
            std::optional<GsView> view = GsView::create(32, 32, 1);
            view->setScene(*scene);
            // The scene now has three references: the first handle, the view's and this one. The
            // items get three in the same way, from their handles, the scene and the list read
            // below.
            std::optional<GsScene> shown = view->scene();
            ASSERT_TRUE(shown);
            EXPECT_EQ(shown->address(), scene->address());
            std::vector<GsItem> listed = shown->items();
            ASSERT_EQ(listed.size(), 2u);
            EXPECT_EQ(listed[0].address(), first->address());
            for (int step : order) {
                switch (step) {
                case 0: scene.reset(); break;
                // Some steps call destroy and others drop the handle, so both ways of letting go
                // are mixed in the same orders.
                case 1: first->destroy(); break;
                case 2: second.reset(); break;
                case 3: view->destroy(); break;
                case 4: shown.reset(); break;
                case 5: listed.clear(); break;
                }
            }
            // These two were only destroyed in the loop and their optionals still hold empty
            // handles. Dropping those must not release anything again.
            first.reset();
            view.reset();
            ASSERT_EQ(mock::live(), baseline) << "permutation " << permutations;
            ++permutations;
        } while (std::next_permutation(order.begin(), order.end()));
        // Six steps have 6! = 720 orders, so this shows that the loop went through them.
        EXPECT_EQ(permutations, 720);
        EXPECT_EQ(mock::badReleases(), 0);
    });
}

TEST(EngineHandles, TextureSetOnAnItemOutlivesItsHandle) {
    mock::onBoundThread([] {
        GsItem item = GsItem::create(2, 2);
        auto texture = GsTexture::create(QByteArray(16, '\0'), 2, 2, 8);
        // Saved now, because the handle reports address 0 once it is destroyed. The mock does not
        // free objects, so the count can still be read through this address.
        std::uintptr_t address = texture->address();
        item.setTexture(texture);
        texture->destroy();
        // The texture starts with one reference, setTexture adds a second and destroying the
        // handle takes the first away.
        EXPECT_EQ(mock::refs(address), 1); // the item's own reference
        item.destroy();
        EXPECT_EQ(mock::refs(address), 0);
    });
}

TEST(EngineHandles, FilterIsDetachedBeforeItIsReleased) {
    mock::onBoundThread([] {
        {
            GsFilter filter = GsFilter::create(16, 16);
            filter.attach();
            // Declared after the filter, so it is dropped first. The filter still holds its own
            // reference to the texture at that moment.
            std::optional<GsTexture> output = filter.outputTexture();
            ASSERT_TRUE(output);
        }
        GsFilter destroyed = GsFilter::create(16, 16);
        destroyed.attach();
        destroyed.destroy();
        destroyed.destroy();
        // The mock logs the attached state when the release arrives. One line comes from the
        // dropped filter and one from the destroyed one, and the second destroy adds none.
        EXPECT_EQ(mock::count("destroyGsFilter(attached=0)"), 2);
        EXPECT_EQ(mock::count("destroyGsFilter(attached=1)"), 0);
        EXPECT_EQ(mock::badReleases(), 0);
    });
}

TEST(EngineHandles, ActiveViewsFollowCreationDestructionAndDestroyAll) {
    mock::onBoundThread([] {
        GsView a = GsView::create(4, 4, 1), b = GsView::create(4, 4, 2), c = GsView::create(4, 4, 3);
        EXPECT_EQ(GsView::activeViews(), (std::vector<const GsView*>{&a, &b, &c}));
        GsView moved = std::move(b);
        // The list holds addresses of handles, so a move has to replace &b with &moved. The entry
        // keeps its place in the order.
        EXPECT_EQ(GsView::activeViews(), (std::vector<const GsView*>{&a, &moved, &c}));
        a.destroy();
        mock::onBoundThread([] { EXPECT_TRUE(GsView::activeViews().empty()); }); // per thread
        mock::clear();
        GsView::destroyAll();
        // Three views were made and a was destroyed before the log was cleared, which leaves moved
        // and c.
        EXPECT_EQ(mock::count("destroyGsView"), 2);
        EXPECT_TRUE(GsView::activeViews().empty());
        EXPECT_EQ(moved.address(), 0u);
        EXPECT_EQ(c.address(), 0u);
    });
    EXPECT_EQ(mock::count("destroyGsView"), 2); // dropping the handles released nothing again
    EXPECT_EQ(mock::badReleases(), 0);
}

TEST(EngineHandles, ViewDroppedOnAnotherThreadLeavesItsOwnThreadsList) {
    mock::onBoundThread([] {
        std::optional<GsView> view = GsView::create(4, 4, 1);
        // The view is released on a thread other than the one that lists it. Its entry still has
        // to leave the creating thread's list, or destroyAll below would work on a handle that no
        // longer exists.
        mock::onBoundThread([&] { view.reset(); });
        EXPECT_TRUE(GsView::activeViews().empty());
        GsView::destroyAll();
        EXPECT_EQ(mock::badReleases(), 0);
    });
}
