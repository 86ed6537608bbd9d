#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include "tests/support/media_files.h"
#include "tests/support/pulse_server.h"
#include "tests/support/sink_recorder.h"
#include "tests/support/sound_analysis.h"
#include "tests/support/xvfb_server.h"

namespace {

constexpr QPoint kWindowPlace(442, 205);

bool isPureRed(QRgb c) {
  return (c & RGB_MASK) == 0xff0000u;
}

// Starts the built program on a private X server, with libmpv's null audio output unless a
// sound server is given.
class RunningQuorvi {
 public:
  RunningQuorvi(const XvfbServer& x, const QStringList& arguments, const PulseServer* sound = nullptr) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), x.display());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("QUORVI_AUDIO_OUTPUT"), QLatin1String(sound != nullptr ? "pulse" : "null"));
    if (sound != nullptr) {
      env.insert(QStringLiteral("PULSE_SERVER"), sound->address());
    }
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(QStringLiteral(QUORVI_BINARY_PATH), arguments);
  }
  ~RunningQuorvi() {
    process.kill();
    process.waitForFinished();
  }
  QProcess process;
};

// Waits until `ready` holds for a screenshot, or the deadline passes; returns the last one.
template <typename Ready>
QImage waitForScreen(const XvfbServer& x, int timeoutMs, Ready ready) {
  QElapsedTimer clock;
  clock.start();
  QImage shot;
  while (clock.elapsed() < timeoutMs) {
    shot = x.screenshot();
    if (!shot.isNull() && ready(shot)) {
      return shot;
    }
    QThread::msleep(200);
  }
  return shot;
}

}  // namespace

TEST(RealWindow, PlaysAFileInTheShapedWindowAtItsDesignedPlace) {
  XvfbServer x;
  ASSERT_TRUE(x.running()) << "Xvfb did not start";
  QTemporaryDir dir;
  const QString song = writeToneWav(dir.path(), QStringLiteral("ton.wav"), 20.0);
  RunningQuorvi quorvi(x, {song});
  ASSERT_TRUE(quorvi.process.waitForStarted()) << quorvi.process.errorString().toStdString();

  // The background picture's middle: brushed metal, neither the black root window nor red.
  const QPoint metal = kWindowPlace + QPoint(200, 90);
  const QImage shot = waitForScreen(x, 30000, [&](const QImage& s) {
    const QRgb c = s.pixel(metal);
    return qGray(c) > 60 && !isPureRed(c);
  });
  ASSERT_FALSE(shot.isNull());
  const QRgb background = shot.pixel(metal);
  EXPECT_GT(qGray(background), 60) << "the window is not on screen at (442, 205)";

  // Pure red is the colour key: nowhere on screen.
  int red = 0;
  for (int y = 0; y < shot.height(); ++y) {
    for (int x2 = 0; x2 < shot.width(); ++x2) {
      red += isPureRed(shot.pixel(x2, y)) ? 1 : 0;
    }
  }
  EXPECT_EQ(red, 0);
  // The strip below the background shows the desktop (the root window, black) where no
  // panel is shown, and so do the background's red corner pixels and the left two columns.
  EXPECT_EQ(shot.pixel(kWindowPlace + QPoint(200, 200)) & RGB_MASK, 0u);
  EXPECT_EQ(shot.pixel(kWindowPlace + QPoint(0, 50)) & RGB_MASK, 0u);
  EXPECT_EQ(shot.pixel(kWindowPlace + QPoint(2, 0)) & RGB_MASK, 0u);
  // Left of the window: desktop.
  EXPECT_EQ(shot.pixel(kWindowPlace + QPoint(-5, 50)) & RGB_MASK, 0u);

  // Playing: the lit green indicator of Play_on shows where the play pair lies.
  const QImage playing = waitForScreen(x, 10000, [&](const QImage& s) {
    const QRgb c = s.pixel(kWindowPlace + QPoint(10 + 12, 32 + 5));
    return qGreen(c) > 150 && qRed(c) < 150;
  });
  const QRgb indicator = playing.pixel(kWindowPlace + QPoint(10 + 12, 32 + 5));
  EXPECT_GT(qGreen(indicator), 150);
  EXPECT_LT(qRed(indicator), 150);
  EXPECT_EQ(quorvi.process.state(), QProcess::Running);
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
  RunningQuorvi quorvi(x, {song}, &sound);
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
