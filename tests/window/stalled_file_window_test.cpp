// SPDX-License-Identifier: GPL-3.0-or-later
// The built program on a private X server, playing a file whose data stops coming (a FUSE file
// served by the test whose reads past its first 512 kB never answer): closing the window ends the
// program at once, although the engine that reads the file never comes back.
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "tests/support/media_files.h"
#include "tests/support/skin_colours.h"
#include "tests/support/stalling_fuse.h"
#include "tests/support/xvfb_server.h"
#include "tests/window/x_session.h"

namespace {

constexpr QPoint kWindowPlace(442, 205);
constexpr QSize kWindowSize(443, 243);
constexpr QPoint kMetal(200, 90);
constexpr QPoint kCloseLabel(215, 18);  // "schließen"
constexpr int kStartTimeoutMs = 30000;
// From the click: the close animation (about 1.1 s), then the end of the process.
constexpr int kEndBoundMs = 3000;

}  // namespace

TEST(StalledFileWindow, ClosingEndsTheProgramWhileTheEngineWaitsForTheFile) {
  QTemporaryDir dir;
  QFile source(writeToneSequenceWav(dir.path(), "source.wav", {{440, 20.0}}));
  ASSERT_TRUE(source.open(QIODevice::ReadOnly));
  StallingFuse share(QStringLiteral("stall.wav"), source.readAll(), 512 * 1024);
  if (!share.isMounted()) {
    GTEST_SKIP() << "no FUSE mount here (" << share.whyNot().toStdString() << ")";
  }
  XvfbServer x;
  ASSERT_TRUE(x.running()) << "Xvfb did not start";
  QuorviSession session(x, {share.filePath()});
  ASSERT_TRUE(session.process.waitForStarted());
  ASSERT_TRUE(session.screen.connected());

  const QImage window = pollScreen(
      kStartTimeoutMs, [&] { return session.screen.read(QRect(kWindowPlace, kWindowSize)); },
      [&](const QImage& w) { return isMetal(w.pixel(kMetal)) && share.heldReads() > 0; }, 50);
  ASSERT_GT(share.heldReads(), 0) << "the file never stalled";
  ASSERT_TRUE(isMetal(window.pixel(kMetal))) << "the window never showed";

  ASSERT_TRUE(session.clickAt(kWindowPlace + kCloseLabel));
  QElapsedTimer clock;
  clock.start();
  const bool ended = session.process.waitForFinished(kEndBoundMs + 2000);
  const qint64 took = clock.elapsed();
  std::cout << "the program ended " << took << " ms after the click\n";
  EXPECT_TRUE(ended);
  EXPECT_LT(took, kEndBoundMs);
  EXPECT_EQ(session.process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(session.process.exitCode(), 0);
}
