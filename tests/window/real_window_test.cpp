// SPDX-License-Identifier: GPL-3.0-or-later
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include "tests/support/media_files.h"
#include "tests/support/pulse_server.h"
#include "tests/support/running_quorvi.h"
#include "tests/support/sink_recorder.h"
#include "tests/support/sound_analysis.h"
#include "tests/support/xvfb_server.h"

TEST(RealWindow, PlaysAFileInTheShapedWindowAtItsDesignedPlace) {
  expectPlaysInTheShapedWindow(QStringLiteral(QUORVI_BINARY_PATH));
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
  RunningQuorvi quorvi(QStringLiteral(QUORVI_BINARY_PATH), x, {song}, &sound);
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
  // The window above may have caught the tone's first moments; measure it once it plays on.
  clock.restart();
  while (clock.elapsed() < 300) {
    QThread::msleep(20);
    recorder.poll();
  }
  const qint64 end = qint64(recorder.samples().size());
  heard = toneAmplitude(recorder.samples(), end - window, window, kTone, recorder.sampleRate());
  EXPECT_NEAR(decibels(heard / 0.3), 0.0, 0.5) << "the tone was not heard at its level";
}
