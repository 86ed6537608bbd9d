// SPDX-License-Identifier: GPL-3.0-or-later
#include <QCoreApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include "playback/mpv_backend.h"
#include "tests/support/window_fixture.h"
#include "ui/skin.h"
#include "widgets/bitmap_slider.h"
#include "widgets/picture_image.h"

namespace {

// A left-button drag of the slider's thumb to x (slider coordinates).
void dragTo(BitmapSlider* slider, int x) {
  // The press alone changes no position. Its y of 5 matters for the move that follows, which
  // counts only within the thumb's height until tracking begins.
  sendMouse(slider, QEvent::MouseButtonPress, QPoint(8, 5), Qt::LeftButton, Qt::LeftButton);
  sendMouse(slider, QEvent::MouseMove, QPoint(x, 5), Qt::NoButton, Qt::LeftButton);
  sendMouse(slider, QEvent::MouseButtonRelease, QPoint(x, 5), Qt::LeftButton, Qt::NoButton);
}

// The word must fit in 16 bits, or its upper bits would mix with the shifted copy: 512 (0x0200)
// becomes 0x02000200.
quint32 bothChannels(quint32 word) {
  return word | (word << 16);
}

}  // namespace

TEST(VolumeSlider, ADragWritesTheLevelToBothChannelsAndRebuildsTheHint) {
  struct Case {
    int x;  // where the thumb is dragged to
    int position;
    quint32 channel;
    const char* hint;
  };
  // The thumb's middle is 8 pixels in and 425 pixels carry 127 steps, so x = 218 gives 210 * 127 /
  // 425 = 62.75, position 63. A channel gets 512 per step: 63 * 512 = 32256. Positions 63 and 64
  // share one hint because 49.6% and 50.4% both round to 50%.
  const Case cases[] = {
      {9, 0, 0, "Volume: 0% / Progress: 0%"},
      {11, 1, 512, "Volume: 1% / Progress: 0%"},
      {8 + 214 - 4, 63, 32256, "Volume: 50% / Progress: 0%"},
      {8 + 214, 64, 32768, "Volume: 50% / Progress: 0%"},
      {432, 127, 65024, "Volume: 100% / Progress: 0%"},
  };
  for (const Case& c : cases) {
    // A new window for each case keeps the writes and the slider position of one drag out of the
    // next.
    WindowFixture f;
    f.run([&] { f.w().SwitchVolClick(); });
    dragTo(f.w().Slider2, c.x);
    EXPECT_EQ(f.w().Slider2->position(), c.position) << c.x;
    ASSERT_FALSE(f.wave->writes.empty()) << c.x;
    EXPECT_EQ(f.wave->writes.back().level, bothChannels(c.channel)) << c.x;
    EXPECT_EQ(f.w().VolLev->hint(), QLatin1String(c.hint)) << c.x;
  }
}

TEST(VolumeSlider, NothingIsWrittenUntilTheUserDrags) {
  WindowFixture f;
  f.run([&] { f.w().FormCreate(); });
  f.w().Slider2->setPosition(100);  // a write from code raises no change
  EXPECT_TRUE(f.wave->writes.empty());
  // Position 100 of 127 would read 79%, so the unchanged text shows that the write did not rebuild
  // the hint.
  EXPECT_EQ(f.w().VolLev->hint(), QStringLiteral("Volume: 50% / Progress: 0%"));
}

TEST(VolumeSlider, AFailingOutputKeepsItsErrorAndTheHintIsStillRebuilt) {
  WindowFixture f;
  f.wave->setResult = WaveOut::kFailed;
  dragTo(f.w().Slider2, 432);
  EXPECT_EQ(f.w().Sound.Wave.lastError(), WaveOut::kFailed);
  EXPECT_TRUE(f.errors->messages.isEmpty());
  EXPECT_EQ(f.w().VolLev->hint(), QStringLiteral("Volume: 100% / Progress: 0%"));
}

TEST(VolumeSlider, WithoutAnOutputOnlyTheSliderAndHintChange) {
  WindowFixture f({}, /*withWaveOut=*/false);
  dragTo(f.w().Slider2, 9);
  EXPECT_EQ(f.w().Slider2->position(), 0);
  EXPECT_EQ(f.w().VolLev->hint(), QStringLiteral("Volume: 0% / Progress: 0%"));
  EXPECT_TRUE(f.errors->messages.isEmpty());
}

// The real output: the slider drives the media engine's own volume, which applies to the file
// playing and to files opened later.
TEST(VolumeSlider, DrivesTheEnginesOutputVolume) {
  auto backend = std::make_unique<MpvBackend>();
  // Moving the unique_ptr hands over ownership without relocating the engine, so this pointer
  // serves the wave output and the checks while the new owner lives.
  MpvBackend* engine = backend.get();
  MainFensterServices services;
  services.mediaBackend = std::move(backend);
  services.waveOut = std::make_unique<EngineWaveOut>(*engine);
  services.fileDialog = std::make_unique<ScriptedFileDialog>();
  TMainFenster window(Skin::load(), std::move(services));
  const double before = engine->outputVolume();

  dragTo(window.Slider2, 432);  // 127: 65024 of 65535 on each channel
  EXPECT_NEAR(engine->outputVolume(), 99.22, 0.01);
  dragTo(window.Slider2, 9);  // 0: silence
  EXPECT_NEAR(engine->outputVolume(), 0.0, 0.001);
  dragTo(window.Slider2, 8 + 214);  // 64
  // 32768 of 65535 is 50.0008%, hence the tolerance.
  EXPECT_NEAR(engine->outputVolume(), 50.0, 0.01);
  EXPECT_NE(before, engine->outputVolume());
}
