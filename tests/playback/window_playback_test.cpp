// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's playback handlers driving the real libmpv backend on generated media.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <functional>
#include <memory>

#include "app/application.h"
#include "playback/mpv_backend.h"
#include "tests/support/media_files.h"
#include "tests/support/real_playback_window.h"
#include "ui/display_panel.h"
#include "ui/open_dialog.h"
#include "ui/skin.h"
#include "widgets/bitmap_slider.h"
#include "widgets/gradient_progress.h"
#include "widgets/picture_image.h"
#include "widgets/skin_label.h"
#include "widgets/starfield.h"

namespace {

constexpr double kSeconds = 3.0;
constexpr qint32 kLengthMs = 3000;

class WindowPlayback : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    wav = writeToneWav(dir.path(), QStringLiteral("ton.wav"), kSeconds);
  }
  QTemporaryDir dir;
  QString wav;
};

}  // namespace

// Opened through the dialog, the tone plays while the timer shows the position advance; at
// the end the window is stopped again, and Play then plays from the beginning.
TEST_F(WindowPlayback, PlaysToTheEndReturnsToStoppedAndPlaysAgainFromTheStart) {
  RealPlaybackWindow r;
  TMainFenster& w = r.w();
  r.openViaDialog(wav);
  ASSERT_TRUE(r.errors->messages.isEmpty()) << r.errors->messages.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(w.Timer->isActive());
  EXPECT_EQ(w.Progress->maximum(), kLengthMs);
  EXPECT_TRUE(w.Stern->active());

  ASSERT_TRUE(runUntil([&] { return r.shownPosition() > 300; }));
  const qint32 first = r.shownPosition();
  ASSERT_TRUE(runUntil([&] { return r.shownPosition() > first + 300; }));
  EXPECT_GT(w.Slider1->position(), 0);
  EXPECT_GT(w.Progress->position(), 0);

  ASSERT_TRUE(runUntil([&] { return !w.Timer->isActive(); })) << "the end was never noticed";
  EXPECT_TRUE(r.errors->messages.isEmpty());
  EXPECT_TRUE(shown(w.Play));
  EXPECT_FALSE(shown(w.Play_on));
  EXPECT_TRUE(shown(w.Pause));
  EXPECT_FALSE(w.Stern->active());
  EXPECT_TRUE(shown(w.Tamblo));
  EXPECT_EQ(w.ByteProg->caption(), QStringLiteral("0"));
  EXPECT_EQ(w.Progress->caption(), QStringLiteral("0:0"));
  EXPECT_EQ(w.Player.position(), kLengthMs);  // stopped where it ended, not rewound

  r.run([&] { w.PlayClick(); });
  EXPECT_TRUE(r.errors->messages.isEmpty());
  EXPECT_TRUE(w.Timer->isActive());
  EXPECT_LT(w.Player.position(), 1000);
  ASSERT_TRUE(runUntil([&] { return r.shownPosition() > 200; }));
  EXPECT_LT(r.shownPosition(), 2500);
  r.run([&] { w.StopClick(); });
  EXPECT_TRUE(r.errors->messages.isEmpty());
}

// A skip halts the device exactly 100 ms away from where it was; resuming plays on from there.
TEST_F(WindowPlayback, SkipsHaltTheRealDeviceAHundredMillisecondsAway) {
  RealPlaybackWindow r;
  TMainFenster& w = r.w();
  r.openViaDialog(wav);
  ASSERT_TRUE(r.errors->messages.isEmpty());
  ASSERT_TRUE(runUntil([&] { return r.shownPosition() > 500; }));

  r.run([&] { w.WeiterMouseDown(Qt::RightButton, Qt::NoModifier, 0, 0); });
  EXPECT_FALSE(w.Timer->isActive());
  EXPECT_TRUE(shown(w.Pause_on));
  EXPECT_FALSE(shown(w.Pause));
  const qint32 afterForward = w.Player.position();
  EXPECT_EQ(r.shownPosition(), afterForward);
  runFor(200);
  EXPECT_EQ(w.Player.position(), afterForward);  // halted

  r.run([&] { w.ZuruckMouseDown(Qt::LeftButton, Qt::NoModifier, 0, 0); });
  EXPECT_EQ(w.Player.position(), afterForward - 100);
  EXPECT_EQ(r.shownPosition(), afterForward - 100);

  r.run([&] { w.Pause_onClick(); });
  EXPECT_TRUE(w.Timer->isActive());
  ASSERT_TRUE(runUntil([&] { return r.shownPosition() > afterForward + 100; }));
  EXPECT_TRUE(r.errors->messages.isEmpty());
  r.run([&] { w.StopClick(); });
}

// Dragging the slider seeks the real device; it plays on while playing, stays halted while
// paused, and ends paused at the dragged place when stopped.
TEST_F(WindowPlayback, SliderSeeksAndPlaysOrHaltsByTheState) {
  RealPlaybackWindow r;
  TMainFenster& w = r.w();
  r.openViaDialog(wav);
  ASSERT_TRUE(r.errors->messages.isEmpty());

  struct Step {
    const char* state;
    std::function<void()> enter;
    qint32 to;
    bool playsOn;
  };
  const Step steps[] = {
      {"playing", [] {}, 2000, true},
      {"paused", [&] { w.PauseClick(); }, 1000, false},
      {"stopped", [&] { w.StopClick(); }, 1500, false},
  };
  for (const Step& s : steps) {
    r.run(s.enter);
    w.Slider1->setPosition(s.to);
    r.run([&] { w.Slider1Changed(); });
    EXPECT_TRUE(r.errors->messages.isEmpty()) << s.state;
    EXPECT_EQ(w.Timer->isActive(), s.playsOn) << s.state;
    EXPECT_EQ(r.shownPosition(), s.to) << s.state;
    if (s.playsOn) {
      ASSERT_TRUE(runUntil([&] { return w.Player.position() > s.to + 200; })) << s.state;
    } else {
      const qint32 halted = w.Player.position();
      if (s.state == std::string("paused")) {
        EXPECT_EQ(halted, s.to);  // a seek alone halts exactly there
      }
      runFor(200);
      EXPECT_EQ(w.Player.position(), halted) << s.state;
      EXPECT_TRUE(shown(w.Pause_on)) << s.state;
      EXPECT_TRUE(shown(w.Play_on)) << s.state;
    }
  }
  r.run([&] { w.StopClick(); });
}

// A drag in the stopped state plays and pauses at once; the device halts at the dragged place,
// although libmpv's clock right after that play still lags the seek target by the audio
// output's buffer (about 200 ms here).
TEST_F(WindowPlayback, StoppedDragHaltsTheDeviceAtTheDraggedPlace) {
  RealPlaybackWindow r;
  TMainFenster& w = r.w();
  r.openViaDialog(wav);
  ASSERT_TRUE(r.errors->messages.isEmpty());
  r.run([&] { w.StopClick(); });
  w.Slider1->setPosition(1500);
  r.run([&] { w.Slider1Changed(); });
  EXPECT_EQ(w.Player.position(), 1500);
  EXPECT_EQ(r.shownPosition(), 1500);
}

// A file that cannot be opened while another plays: the error is shown once, the next tick finds
// no device and returns the window to the stopped state without a box of its own, and a good
// file then opens and plays.
TEST_F(WindowPlayback, AFailedOpenLeavesTheWindowUsable) {
  RealPlaybackWindow r;
  TMainFenster& w = r.w();
  r.openViaDialog(wav);
  ASSERT_TRUE(r.errors->messages.isEmpty());
  r.openViaDialog(dir.filePath(QStringLiteral("fehlt.wav")));
  ASSERT_EQ(r.errors->messages.size(), 1);
  ASSERT_TRUE(runUntil([&] { return !w.Timer->isActive(); }));
  runFor(100);
  // The open's box said it; the ticks that found no device added none.
  EXPECT_EQ(r.errors->messages.size(), 1);

  r.openViaDialog(wav);
  EXPECT_EQ(r.errors->messages.size(), 1);
  EXPECT_TRUE(w.Timer->isActive());
  ASSERT_TRUE(runUntil([&] { return r.shownPosition() > 300; }));
  r.run([&] { w.StopClick(); });
  EXPECT_EQ(r.errors->messages.size(), 1);
  EXPECT_TRUE(shown(w.Play));
}

// Near the end a halted seek stands at its target, not at the length: the skip and the slider
// work up to the last moments, and only playing through to the end reports the length.
TEST_F(WindowPlayback, SeeksNearTheEndStandAtTheirTarget) {
  RealPlaybackWindow r;
  TMainFenster& w = r.w();
  r.openViaDialog(writeToneWav(dir.path(), QStringLiteral("kurz.wav"), 1.0));
  ASSERT_TRUE(r.errors->messages.isEmpty()) << r.errorLines();
  const auto forward = [&] { r.run([&] { w.WeiterMouseDown(Qt::LeftButton, Qt::NoModifier, 0, 0); }); };
  const auto back = [&] { r.run([&] { w.ZuruckMouseDown(Qt::LeftButton, Qt::NoModifier, 0, 0); }); };
  const auto slide = [&](qint32 to) {
    w.Slider1->setPosition(to);
    r.run([&] { w.Slider1Changed(); });
  };

  r.run([&] { w.PauseClick(); });
  slide(800);
  forward();
  EXPECT_EQ(w.Player.position(), 900);
  EXPECT_EQ(r.shownPosition(), 900);
  runFor(200);
  EXPECT_EQ(w.Player.position(), 900) << "a halted seek near the end moved by itself";

  // Resumed there, it plays the last 100 ms and ends; it does not start again from 0. The
  // position may have run on by the time the click took (the engine reports quickly).
  QElapsedTimer resuming;
  resuming.start();
  r.run([&] { w.Pause_onClick(); });
  qint32 lowest = w.Player.position();
  const qint64 resumeMs = resuming.elapsed();
  ASSERT_TRUE(runUntil([&] {
    lowest = std::min(lowest, w.Player.position());
    return !w.Timer->isActive();
  })) << "the end was never noticed";
  EXPECT_GE(lowest, 900) << "resumed from before the skip's target";
  EXPECT_LE(lowest, 900 + resumeMs + 1) << "resumed from after the skip's target";
  EXPECT_EQ(w.Player.position(), 1000);

  // From the end, each Zuruck goes back another 100.
  back();
  EXPECT_EQ(w.Player.position(), 900);
  back();
  EXPECT_EQ(w.Player.position(), 800);

  // A drag into the last 200 ms while playing plays on from there.
  r.run([&] { w.Pause_onClick(); });
  slide(850);
  EXPECT_TRUE(w.Timer->isActive());
  runFor(30);
  EXPECT_TRUE(w.Timer->isActive()) << "the drag ended playback at once";
  EXPECT_TRUE(shown(w.Play_on));
  ASSERT_TRUE(runUntil([&] { return !w.Timer->isActive(); }));
  EXPECT_TRUE(r.errors->messages.isEmpty()) << r.errorLines();
}

// While playing, the position never goes backwards, also across pauses and resumes.
TEST_F(WindowPlayback, ThePositionNeverGoesBackWhilePlaying) {
  RealPlaybackWindow r;
  TMainFenster& w = r.w();
  r.openViaDialog(wav);
  qint32 last = 0;
  bool backwards = false;
  const auto watch = [&] {
    const qint32 p = w.Player.position();
    backwards = backwards || p < last;
    last = p;
  };
  for (int round = 0; round < 5; ++round) {
    runFor(150 + 37 * round, watch);
    r.run([&] { w.PauseClick(); });
    watch();
    runFor(50, watch);
    r.run([&] { w.Pause_onClick(); });
    watch();
  }
  EXPECT_FALSE(backwards);
  EXPECT_GT(last, 750);
  r.run([&] { w.StopClick(); });
}

// While the window is hidden (in the tray) a playing video draws no frames for the panel; when
// it comes back, the panel shows where the video is now at once, also after it was paused and
// moved meanwhile (as the desktop's media keys can).
TEST_F(WindowPlayback, AHiddenWindowGetsNoFramesAndShowsTheCurrentPictureWhenItComesBack) {
  RealPlaybackWindow r;
  TMainFenster& w = r.w();
  w.show();
  // 4 s at 25 frames a second, as large as the panel: shown pixel for pixel in video mode.
  r.openViaDialog(writeY4mVideo(dir.path(), QStringLiteral("clip.y4m"), 100), OpenDialog::kVideoFilter);
  ASSERT_TRUE(r.errors->messages.isEmpty()) << r.errorLines();
  const auto shownBar = [&] { return whiteBarLeft(w.Display->grab().toImage()); };
  ASSERT_TRUE(runUntil([&] { return w.Display->showsVideo() && shownBar() > 0; }));

  w.hide();
  const int barWhenHidden = shownBar();
  const qint32 positionWhenHidden = w.Player.position();
  ASSERT_TRUE(runUntil([&] { return w.Player.position() > positionWhenHidden + 400; }));
  EXPECT_EQ(shownBar(), barWhenHidden) << "frames were drawn for the hidden window";

  r.run([&] { w.PauseClick(); });
  r.run([&] { w.Player.setPosition(2600); });
  const bool seekLanded = w.Player.lastError() == MediaBackend::kResultOk;
  w.show();
  // Paused, the target's picture is there at once only if showing the window draws the current
  // frame. A seek that outlasted its wait (a busy machine) brings its frame a little later.
  if (!seekLanded) {
    runUntil([&] { return shownBar() == y4mBarLeft(2600 / 40); }, 3000);
  }
  EXPECT_EQ(shownBar(), y4mBarLeft(2600 / 40)) << "the panel shows the picture of when it was hidden";
  r.run([&] { w.StopClick(); });
  EXPECT_TRUE(r.errors->messages.isEmpty()) << r.errorLines();
}
