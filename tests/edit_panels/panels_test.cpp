// The video, image and audio panels, alone and in the main window: pages built anew by their
// tabs, one panel kept while slices of its kind follow one another, stickers in the image
// panel, the audio panel's name, volume and mute, and Back.
#include <QAbstractButton>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "panel_support.h"
#include "support/temp_home.h"
#include "tressel/ui/app/root_models.h"
#include "tressel/ui/view_model/edit_audio_slice.h"
#include "tressel/ui/view_model/sticker_data.h"
#include "tressel/ui/widget/edit/audio_edit_widget.h"
#include "tressel/ui/widget/edit/media_crop_widget.h"
#include "tressel/ui/widget/edit/media_edit_widget.h"
#include "tressel/ui/widget/edit/media_pages_widget.h"
#include "tressel/ui/widget/edit/panel_parts.h"
#include "tressel/ui/widget/edit/volume_widget.h"
#include "tressel/ui/widget/home/home_widget.h"
#include "tressel/ui/widget/parts/custom_slider.h"
#include "tressel/ui/widget/parts/scroll_text_widget.h"
#include "tressel/undo/structure_changes.h"

using namespace tressel;
using namespace tressel::test;

namespace {

// Puts one slice of each kind on the project's tracks and shows a single panel in a bare window.
// The panels work on the fixture's project and viewport, so the window has to go before those do.
class PanelsTest : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        clip = addMaterialSlice(readMaterial(panelFiles().video), project->videoTracks.front());
        otherClip = addMaterialSlice(readMaterial(panelFiles().rotatedVideo), project->videoTracks.front(), 2000);
        picture = addMaterialSlice(readMaterial(panelFiles().png), project->imageTracks.front());
        // The sticker is added by hand in the same order as addMaterialSlice: the start is set
        // first, then the step goes on the stack. The clearHistory at the end leaves every test
        // with an undo count of 0.
        auto sticker = std::make_shared<StickerData>("two", panelFiles().gif, "", 200, 16, 16);
        auto adding = project->addSliceToTrack(project->imageTracks.front(), sticker);
        ASSERT_TRUE(adding);
        stickerSlice = adding->slice();
        stickerSlice->setStart(6000);
        stack.add(adding);
        music = addMaterialSlice(readMaterial(panelFiles().wav), project->musicTracks.front());
        stack.clearHistory();
    }
    void TearDown() override {
        // Deletes the panel while the viewport and project it was given still exist; the short
        // wait then runs events left over from its end.
        window.reset();
        QTest::qWait(10);
        PanelTest::TearDown();
    }

    template <typename W>
    W* show(W* panel) {
        // The layout hands the panel to the window, so window.reset() deletes both and callers
        // must not delete the panel. A second call replaces the window, and any panel in it, only
        // after the new panel has been constructed.
        window = std::make_unique<QWidget>();
        window->resize(600, 440);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(panel);
        window->show();
        // The audio panel's name field can hold the keyboard focus only in an active window.
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return panel;
    }

    static std::shared_ptr<EditGraphicsSlice> graphics(const EditSlicePtr& slice) {
        // Null for a slice that is not a graphics slice, such as the music; the tests pass only
        // video slices.
        return std::dynamic_pointer_cast<EditGraphicsSlice>(slice);
    }

    EditSlicePtr clip, otherClip, picture, stickerSlice, music;
    std::unique_ptr<QWidget> window;
};

TEST_F(PanelsTest, ATabBuildsItsPageAnewAndThePageLeftGoesWithItsState) {
    viewport.setEditingSlice(clip);
    auto* panel = show(new VideoEditWidget(project, viewport));
    EXPECT_EQ(panel->objectName(), "VideoEditWidget");
    EXPECT_EQ(panel->page(), 0);
    EXPECT_TRUE(panel->tab(0)->isSelected());
    EXPECT_EQ(panel->tab(0)->width(), 96);
    EXPECT_EQ(panel->box()->height(), 325);
    // A QPointer turns null when its widget is deleted, so the check after the click tells a
    // deleted page from a hidden one. The test does not wait in between, so the page must be gone
    // when the click returns.
    QPointer<MediaEditWidget> media = panel->mediaPage();
    ASSERT_TRUE(media);
    EXPECT_TRUE(media->isVisible());
    QTest::mouseClick(panel->tab(0), Qt::LeftButton);
    EXPECT_EQ(panel->mediaPage(), media) << "the tab shown keeps its page";

    QTest::mouseClick(panel->tab(1), Qt::LeftButton);
    EXPECT_EQ(panel->page(), 1);
    EXPECT_TRUE(panel->tab(1)->isSelected());
    EXPECT_FALSE(panel->tab(0)->isSelected());
    EXPECT_FALSE(media) << "the page left is gone";
    QPointer<MediaCropWidget> crop = panel->cropPage();
    ASSERT_TRUE(crop);
    EXPECT_EQ(crop->slice(), clip);
    EXPECT_EQ(panel->box()->height(), 280);

    QTest::mouseClick(panel->tab(0), Qt::LeftButton);
    EXPECT_FALSE(crop);
    // The preview item sits on the slice, not on the page, so a page that went without clearing it
    // would leave it behind.
    EXPECT_EQ(graphics(clip)->cropPreviewItem(), nullptr) << "the crop page gave its item back";
    ASSERT_TRUE(panel->mediaPage());
    EXPECT_EQ(panel->mediaPage()->slice(), clip);

    // The box scrolls when the panel is lower than it.
    window->resize(600, 200);
    // The new size reaches the scroll bar through layout events, so the range is polled. A box of
    // 325 in a window of 200 leaves at least 125 to scroll.
    ASSERT_TRUE(waitUntil([&] { return panel->scrollArea()->verticalScrollBar()->maximum() > 0; }));
    EXPECT_EQ(panel->box()->height(), 325);

    // Done here rather than left to show(), whose argument is built first: the video panel would
    // otherwise still be alive while the image panel is constructed.
    window.reset();
    viewport.setEditingSlice(picture);
    auto* image = show(new ImageEditWidget(project, viewport));
    EXPECT_EQ(image->objectName(), "ImageEditWidget");
    EXPECT_EQ(image->box()->height(), 310);
    EXPECT_FALSE(image->mediaPage()->volumeRow()->isVisible());
}

TEST_F(PanelsTest, TheAudioPanelEditsNameVolumeAndMuteAndFollowsTheEditedSlice) {
    viewport.setEditingSlice(music);
    auto* panel = show(new AudioEditWidget(viewport));
    auto sound = std::dynamic_pointer_cast<EditAudioSlice>(music);
    EXPECT_EQ(panel->nameField()->text(), "tone.wav");
    EXPECT_EQ(panel->pathText()->text(), panelFiles().wav);
    EXPECT_TRUE(panel->nameField()->hasFocus());

    // Puts the cursor at the end with nothing selected, so the typed keys append to the name
    // instead of replacing it.
    panel->nameField()->end(false);
    QTest::keyClicks(panel->nameField(), "xy");
    EXPECT_EQ(sound->name(), "tone.wavxy");
    EXPECT_EQ(stack.undoCount(), 1u) << "the edits while the field keeps the focus are one step";
    stack.undo();
    EXPECT_EQ(sound->name(), "tone.wav");
    // Undo changes the slice only: from here the slice says tone.wav while the field still says
    // tone.wavxy.
    EXPECT_EQ(panel->nameField()->text(), "tone.wavxy") << "the panel does not follow the history";

    stack.mark();
    CustomSlider* slider = panel->volumeRow()->slider();
    // positionOf gives the x for the value 32, and cutting it to a whole pixel can shift the value
    // by one, hence the tolerance. The number shown is compared with the slice's own volume, so 31
    // must read 31.
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(int(slider->positionOf(32)), slider->height() / 2));
    EXPECT_NEAR(sound->volume(), 32, 1);
    EXPECT_EQ(panel->volumeRow()->number()->text(), QString::number(sound->volume()));
    QTest::mouseClick(panel->volumeRow()->muteToggle(), Qt::LeftButton);
    EXPECT_TRUE(sound->mute());
    // The typing step was undone above, so a count of 0 means that volume and mute added nothing.
    // They still leave the stack changed since the mark.
    EXPECT_EQ(stack.undoCount(), 0u) << "neither is an undo step";
    EXPECT_TRUE(stack.isChanged());

    // Another sound slice: the panel shows it.
    auto other = addMaterialSlice(readMaterial(panelFiles().wav), project->musicTracks.front(), 3000);
    // Both slices come from the same file and would share the name tone.wav; a name of its own
    // shows which one the panel reads.
    std::dynamic_pointer_cast<EditAudioSlice>(other)->setName("second");
    viewport.setEditingSlice(other);
    EXPECT_EQ(panel->slice(), other);
    EXPECT_EQ(panel->nameField()->text(), "second");
    // The first slice was left muted at about 32, so an unmuted row at 128 proves that the values
    // were read anew.
    EXPECT_FALSE(panel->volumeRow()->muteShown());
    EXPECT_EQ(panel->volumeRow()->number()->text(), "128");
}

// Runs the same slices through the whole home widget. Here models.viewport decides which panel is
// on the left; the fixture's own viewport plays no part, and show() must not be called, as it
// would replace the main window.
class MainWindowPanelsTest : public PanelsTest {
protected:
    void SetUp() override {
        PanelsTest::SetUp();
        // Comes before the models are made, because only QSettings objects created later use the
        // new path; the user's own settings stay out of the test.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.file(QStringLiteral("home/.config")));
        models.appModel = std::make_unique<AppModel>(QList<FontData>{});
        models.resource = ResourceModel::create();
        models.subtitles = std::make_unique<AISubtitleModel>();
        models.viewport = std::make_unique<TrackViewportModel>();
        models.project = project;
        const QString configPath = home.file(QStringLiteral("home/.config/Tressel/AppConfig.ini"));
        QDir().mkpath(QFileInfo(configPath).absolutePath());
        models.appConfig = AppConfig::load(configPath);
        models.language = std::make_unique<LanguageProvider>();
        models.language->loadLocale();
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // The window owns the widget, so home_ is valid only until window.reset().
        home_ = new HomeWidget(models, window.get());
        layout->addWidget(home_);
        window->resize(1280, 760);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override {
        window.reset();
        // The base teardown clears only the fixture's viewport, so this one has to let go of its
        // slice here, once the window is gone.
        models.viewport->setEditingSlice(nullptr);
        PanelsTest::TearDown();
    }

    void edit(const EditSlicePtr& slice) {
        models.viewport->setEditingSlice(slice);
        // Gives the event loop a moment to settle before the left pane is looked at.
        QTest::qWait(5);
    }
    template <typename W>
    W* left() const {
        // Null when the pane on the left is of another type, which lets a test ask what kind of
        // panel is shown.
        return dynamic_cast<W*>(home_->leftPane());
    }

    TempHome home;
    RootModels models;
    HomeWidget* home_ = nullptr;
};

TEST_F(MainWindowPanelsTest, OnePanelServesSlicesOfItsKindAndKeepsItsPage) {
    edit(clip);
    auto* video = left<VideoEditWidget>();
    ASSERT_TRUE(video);
    // Leaves page 0, the one a new panel opens on, so that staying on page 1 after the next slice
    // shows the page was kept.
    QTest::mouseClick(video->tab(1), Qt::LeftButton);
    ASSERT_TRUE(video->cropPage());

    edit(otherClip);
    EXPECT_EQ(left<VideoEditWidget>(), video) << "the same panel";
    EXPECT_EQ(video->page(), 1);
    ASSERT_TRUE(video->cropPage());
    EXPECT_EQ(video->cropPage()->slice(), otherClip);
    // The crop page moved to the other slice without being left through a tab, and still has to
    // clear the item from the slice before.
    EXPECT_EQ(graphics(clip)->cropPreviewItem(), nullptr);

    // A picture after it: the image panel, on its first page.
    edit(picture);
    auto* image = left<ImageEditWidget>();
    ASSERT_TRUE(image);
    // The page number is not carried between kinds: the video panel stood on page 1, the image
    // panel opens on 0. The video pointer must not be used from here on.
    EXPECT_EQ(image->page(), 0);
    ASSERT_TRUE(image->mediaPage());
    EXPECT_EQ(graphics(otherClip)->cropPreviewItem(), nullptr) << "the video panel went with its crop page";

    // A sticker answers image: the same panel follows it, without a volume row.
    edit(stickerSlice);
    EXPECT_EQ(left<ImageEditWidget>(), image);
    EXPECT_EQ(image->mediaPage()->slice(), stickerSlice);
    EXPECT_EQ(image->mediaPage()->pathText()->text(), panelFiles().gif);
    EXPECT_FALSE(image->mediaPage()->volumeRow()->isVisible());

    edit(music);
    auto* audio = left<AudioEditWidget>();
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio->slice(), music);
}

TEST_F(MainWindowPanelsTest, BackShowsTheResourceBrowser) {
    for (const EditSlicePtr& slice : {clip, picture, music}) {
        edit(slice);
        QAbstractButton* back = nullptr;
        // The pane is one widget, so at most one of the two casts finds a button; if neither does,
        // back stays null and the assertion stops the test.
        if (auto* pages = left<MediaPagesWidget>()) back = pages->backButton();
        if (auto* audio = left<AudioEditWidget>()) back = audio->backButton();
        ASSERT_TRUE(back);
        EXPECT_TRUE(back->isVisible());
        QTest::mouseClick(back, Qt::LeftButton);
        QTest::qWait(5);
        EXPECT_EQ(models.viewport->editingSlice(), nullptr);
        EXPECT_EQ(home_->leftPane()->objectName(), "ResourceWidget");
    }
    // Opening and leaving three panels without an edit must record nothing; the count was 0 after
    // the setup.
    EXPECT_EQ(stack.undoCount(), 0u);
}

} // namespace
