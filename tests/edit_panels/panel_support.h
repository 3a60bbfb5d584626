#pragma once
// Shared pieces of the preview drop and property panel tests: media files made once per run
// with the ffmpeg program (a 1 s 1920x1080 testsrc2 clip with a sine, its quarter-turned twin,
// a PNG, a WAV, a GIF), their materials as the material page reads them, and a project test
// over our engine with the shaders registered and the Chinese texts installed.
#include <QString>
#include <memory>

#include "model_support.h"
#include "tressel/ui/view_model/edit_material_data.h"
#include "tressel/ui/view_model/track_viewport_model.h"

namespace tressel::test {

struct PanelFiles {
    QString video;        // 1 s, 1920x1080, 30 fps testsrc2, 440 Hz sine
    QString rotatedVideo; // the same asking for a rotation of 90 degrees
    QString png;          // 64x48
    QString wav;          // 1 s sine
    QString gif;          // two frames of 100 ms
};
// Made on first use; a failure to make them fails the calling test.
const PanelFiles& panelFiles();

// The material of a file, read as the material page reads it.
EditMaterialDataPtr readMaterial(const QString& path);

// A project test whose views can draw: the shaders registered, the Chinese texts installed.
class PanelTest : public ModelTest {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // A slice of the material on the track, through the history (one step, cleared again).
    EditSlicePtr addMaterialSlice(const EditMaterialDataPtr& material, const EditTrackPtr& track,
                                  std::int64_t start = 0);

    TrackViewportModel viewport;
};

// Turns the event loop until `done` or the timeout.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 10000);

} // namespace tressel::test
