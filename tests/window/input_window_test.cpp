// SPDX-License-Identifier: GPL-3.0-or-later
// The built program on a private X server, driven by real keys (xdotool, through the X server's
// keyboard): the transport keys change what the window shows as the clicks do.
#include <QTemporaryDir>
#include <algorithm>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/media_files.h"
#include "tests/support/skin_colours.h"
#include "tests/support/xvfb_server.h"
#include "tests/window/x_session.h"

namespace {

constexpr QPoint kWindowPlace(442, 205);
constexpr QSize kWindowSize(443, 243);
constexpr QPoint kPlayIndicator(22, 37);   // lit green on Play_on, grey on Play
constexpr QPoint kPauseIndicator(65, 37);  // lit orange on Pause_on, grey on Pause
constexpr QPoint kMetal(200, 90);
constexpr int kStartTimeoutMs = 30000;
constexpr int kReactTimeoutMs = 10000;

// A key the X server sends and what the window then shows.
struct KeyStep {
  const char* key;
  bool (*ready)(const QImage&);
  const char* expected;
};

// Starts the program on a playing tone and presses `steps`' keys in order, each once the window
// showed what the step before it expected.
void driveThePlayingWindowWithKeys(const std::vector<KeyStep>& steps) {
  XvfbServer x;
  ASSERT_TRUE(x.running()) << "Xvfb did not start";
  QTemporaryDir dir;
  const QString song = writeToneWav(dir.path(), QStringLiteral("ton.wav"), 20.0);
  QuorviSession session(x, QStringList{song});
  ASSERT_TRUE(session.process.waitForStarted()) << session.process.errorString().toStdString();
  ASSERT_TRUE(session.screen.connected()) << "cannot read the X server's screen";
  const auto window = [&] { return session.screen.read(QRect(kWindowPlace, kWindowSize)); };
  const QImage up = pollScreen(kStartTimeoutMs, window, [](const QImage& w) {
    return isMetal(w.pixel(kMetal)) && isLitGreen(w.pixel(kPlayIndicator));
  });
  ASSERT_TRUE(isLitGreen(up.pixel(kPlayIndicator))) << "the window did not come up playing";
  for (const KeyStep& s : steps) {
    ASSERT_TRUE(session.xdotool({QStringLiteral("key"), QString::fromLatin1(s.key)})) << s.key;
    const QImage w = pollScreen(kReactTimeoutMs, window, s.ready);
    EXPECT_TRUE(s.ready(w)) << "after " << s.key << ": not " << s.expected;
  }
  EXPECT_EQ(session.process.state(), QProcess::Running);
}

bool paused(const QImage& w) {
  return isLitOrange(w.pixel(kPauseIndicator));
}
bool playingAgain(const QImage& w) {
  return isUnlit(w.pixel(kPauseIndicator)) && isLitGreen(w.pixel(kPlayIndicator));
}
bool stopped(const QImage& w) {
  return isUnlit(w.pixel(kPlayIndicator)) && isUnlit(w.pixel(kPauseIndicator));
}
bool playing(const QImage& w) {
  return isLitGreen(w.pixel(kPlayIndicator));
}

}  // namespace

// Space pauses and resumes through the play pair, S stops, Space plays again: the indicators
// of the two pairs follow as they do after the clicks.
TEST(RealKeys, TransportKeysDriveThePlayingWindow) {
  driveThePlayingWindowWithKeys({
      {"space", paused, "paused (Pause_on lit)"},
      {"space", playingAgain, "playing again (Pause shown)"},
      {"s", stopped, "stopped (Play and Pause shown)"},
      {"space", playing, "playing (Play_on lit)"},
  });
}

// The keyboard's media keys sent to the active window do what Space, S and the arrows do: the
// pause key pauses (and a second one does not resume), the play key resumes, the next and
// previous keys skip as Vor and Zurück do (which leaves the media halted, shown as paused), the
// stop key stops, the play key plays again.
TEST(RealKeys, MediaKeysDriveThePlayingWindow) {
  driveThePlayingWindowWithKeys({
      {"XF86AudioPause", paused, "paused (Pause_on lit)"},
      {"XF86AudioPause", paused, "still paused"},
      {"XF86AudioPlay", playingAgain, "playing again (Pause shown)"},
      {"XF86AudioNext", paused, "halted after the skip ahead (Pause_on lit)"},
      {"XF86AudioPlay", playingAgain, "playing again (Pause shown)"},
      {"XF86AudioPrev", paused, "halted after the skip back (Pause_on lit)"},
      {"XF86AudioStop", stopped, "stopped (Play and Pause shown)"},
      {"XF86AudioPlay", playing, "playing (Play_on lit)"},
  });
}

// Another program drags onto the window through the X server's drag protocol (XDND), moved by
// the X server's pointer: a web address is refused, and the source sees the refusal; a local
// file is taken and plays.
TEST(RealDrop, AnotherProgramsDropOfALocalFilePlaysItAndAWebAddressIsRefused) {
  XvfbServer x;
  ASSERT_TRUE(x.running()) << "Xvfb did not start";
  QTemporaryDir dir;
  const QString song = writeToneWav(dir.path(), QStringLiteral("ton.wav"), 20.0);
  QuorviSession session(x, QStringList{});
  ASSERT_TRUE(session.process.waitForStarted()) << session.process.errorString().toStdString();
  ASSERT_TRUE(session.screen.connected()) << "cannot read the X server's screen";
  const auto window = [&] { return session.screen.read(QRect(kWindowPlace, kWindowSize)); };
  const QImage up =
      pollScreen(kStartTimeoutMs, window, [](const QImage& w) { return isMetal(w.pixel(kMetal)); });
  ASSERT_TRUE(isMetal(up.pixel(kMetal))) << "the window did not come up";
  ASSERT_TRUE(isUnlit(up.pixel(kPlayIndicator)));

  const QPoint target = kWindowPlace + kMetal;
  struct Case {
    const char* what;
    QString address;
    bool taken;
  };
  const Case cases[] = {
      {"a web address", QStringLiteral("http://example.org/ton.wav"), false},
      {"a local file", song, true},
  };
  for (const Case& c : cases) {
    QProcess source;
    ASSERT_TRUE(session.dropFromAnotherProgram(source, c.address, target)) << c.what;
    while (!source.canReadLine() && source.waitForReadyRead(kReactTimeoutMs)) {
    }
    EXPECT_EQ(source.readLine().trimmed(), QByteArray(c.taken ? "taken" : "refused"))
        << c.what << ": what the source saw of the drop";
    const QImage after = pollScreen(c.taken ? kReactTimeoutMs : 1000, window,
                                    [](const QImage& w) { return isLitGreen(w.pixel(kPlayIndicator)); });
    EXPECT_EQ(isLitGreen(after.pixel(kPlayIndicator)), c.taken) << c.what;
    source.kill();
    source.waitForFinished();
  }
  EXPECT_EQ(session.process.state(), QProcess::Running);
}
