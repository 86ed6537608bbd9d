// SPDX-License-Identifier: GPL-3.0-or-later
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <iostream>

#include <gtest/gtest.h>

#include "tests/support/media_files.h"
#include "tests/support/pulse_server.h"
#include "tests/support/running_quorvi.h"
#include "tests/support/sink_recorder.h"
#include "tests/support/sound_analysis.h"
#include "tests/support/xvfb_server.h"
#include "tests/window/x_session.h"

TEST(RealWindow, PlaysAFileInTheShapedWindowAtItsDesignedPlace) {
  expectPlaysInTheShapedWindow(quorviProgram());
}

// The program as the user starts it, with a file on its command line, plays to the desktop's
// sound server: the tone is heard at the file's level (the slider was never moved, so the
// output level is untouched).
TEST(RealWindow, PlaysToTheSoundServer) {
  PulseServer sound;
  ASSERT_TRUE(sound.running()) << sound.startError().toStdString();
  SinkRecorder recorder(sound);
  ASSERT_TRUE(recorder.start());
  XvfbServer x;
  ASSERT_TRUE(x.running()) << "Xvfb did not start";
  QTemporaryDir dir;
  constexpr double kTone = 1000;
  const QString song = writeToneSequenceWav(dir.path(), QStringLiteral("ton.wav"), {{kTone, 20.0, 0.3}});
  RunningQuorvi quorvi(quorviProgram(), x, {song}, &sound);
  ASSERT_TRUE(quorvi.process.waitForStarted()) << quorvi.process.errorString().toStdString();

  constexpr int kBoundMs = 30000;
  const qint64 window = recorder.sampleRate() / 10;
  QElapsedTimer clock;
  clock.start();
  double heard = 0;
  while (clock.elapsed() < kBoundMs && heard < 0.2) {
    QThread::msleep(50);
    recorder.poll();
    const qint64 end = qint64(recorder.samples().size());
    heard = toneAmplitude(recorder.samples(), end - window, window, kTone, recorder.sampleRate());
  }
  ASSERT_GE(heard, 0.2) << "the tone was never heard";
  // The window above may have caught the tone's first moments; measure it once it plays on, on
  // what sounds: a busy machine's output has gaps, which are not the level.
  clock.restart();
  while (clock.elapsed() < 500) {
    QThread::msleep(20);
    recorder.poll();
  }
  const qint64 stretch = 4 * window;
  heard = medianOverSoundingBlocks(recorder.samples(), qint64(recorder.samples().size()) - stretch, stretch,
                                   recorder.sampleRate(), [&](qint64 from, qint64 n) {
                                     return toneAmplitude(recorder.samples(), from, n, kTone,
                                                          recorder.sampleRate());
                                   });
  EXPECT_NEAR(decibels(heard / 0.3), 0.0, 0.5) << "the tone was not heard at its level";
}

// The byte counter of the built program, read off the screen while a WAV plays through the sound
// server: it moves on every 10 ms tick, not in the engine's 40-90 ms steps.
TEST(RealWindow, TheCounterMovesEveryTickWhilePlaying) {
  constexpr QPoint kWindowPlace(442, 205);
  // ByteProg's text grows to the left of its right edge at x 434; six digits fit here.
  const QRect counter(kWindowPlace + QPoint(384, 128), QSize(52, 12));
  PulseServer sound;
  ASSERT_TRUE(sound.running()) << sound.startError().toStdString();
  XvfbServer x;
  ASSERT_TRUE(x.running()) << "Xvfb did not start";
  QTemporaryDir dir;
  const QString song = writeToneSequenceWav(dir.path(), QStringLiteral("zaehler.wav"), {{440, 30.0, 0.3}});
  RunningQuorvi quorvi(quorviProgram(), x, {song}, &sound);
  ASSERT_TRUE(quorvi.process.waitForStarted()) << quorvi.process.errorString().toStdString();
  XScreenReader screen(x.display());
  ASSERT_TRUE(screen.connected());

  // Playing once the counter has changed twice (past the splash).
  QImage previous;
  int changes = 0;
  QElapsedTimer clock;
  clock.start();
  while (changes < 2 && clock.elapsed() < 30000) {
    const QImage now = screen.read(counter);
    changes += !previous.isNull() && now != previous ? 1 : 0;
    previous = now;
    QThread::msleep(20);
  }
  ASSERT_GE(changes, 2) << "the counter never moved";

  // The counter changes on every tick, and is put on the screen at each of its refreshes (60 a
  // second here): read 20 ms or more apart, nearly every two reads differ. A counter that moved
  // in the engine's 40-90 ms steps would differ between at most half of them. (A count of the
  // values seen in a fixed time would depend on how fast a busy machine reads.)
  int reads = 0;
  int changed = 0;
  previous = screen.read(counter);
  clock.restart();
  while (clock.elapsed() < 2000) {
    QThread::msleep(20);
    const QImage now = screen.read(counter);
    ++reads;
    changed += now != previous ? 1 : 0;
    previous = now;
  }
  std::cout << "the counter changed between " << changed << " of " << reads << " reads\n";
  EXPECT_GE(changed * 4, reads * 3);
}
