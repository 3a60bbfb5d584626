// The first start: a Chinese interface over an empty project; media imported through the
// material page and dragged onto their tracks; the preview shows the clip; Space plays and
// stops.
#include <gtest/gtest.h>

#include "journey_support.h"
#include "journey_views.h"
#include "support/sound_server.h"

namespace tressel::test {
namespace {

TEST(Journey, FirstStartImportsDropsAndPlays) {
    TRESSEL_SKIP_WITHOUT_SOUND_SERVER();
    JourneyHome home;
    const auto media = JourneyMedia::make(home.file("media"));
    ASSERT_TRUE(media);
    JourneyEditor editor;
    QString failure;
    ASSERT_TRUE(editor.start(failure)) << failure.toStdString();

    EXPECT_TRUE(runJourney("first start", firstStartSteps(editor, *media)));
    ASSERT_TRUE(editor.close(failure, 1)) << failure.toStdString();
}

} // namespace
} // namespace tressel::test
