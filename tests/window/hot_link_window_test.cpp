// SPDX-License-Identifier: GPL-3.0-or-later
// Where the "Quorvi" label of the built program leads without a configured homepage: the README
// found from the program's own place, never a path of the machine it was built on.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

#include "tests/support/skin_colours.h"
#include "tests/support/xvfb_server.h"
#include "tests/window/x_session.h"

namespace {

constexpr QPoint kWindowPlace(442, 205);
constexpr QSize kWindowSize(443, 243);
constexpr QPoint kMetal(200, 90);
constexpr QPoint kOnQuorvi(40, 15);
constexpr int kStartTimeoutMs = 30000;

// Starts `program` on a private X server, clicks the hot link and returns what the desktop was
// asked to open (through an xdg-open of the test's own that writes down its argument); empty
// when nothing was opened within `waitMs`.
QString openedByTheHotLink(const QString& program, int waitMs) {
  QTemporaryDir tools;
  const QString opened = tools.filePath(QStringLiteral("opened"));
  QFile opener(tools.filePath(QStringLiteral("xdg-open")));
  EXPECT_TRUE(opener.open(QIODevice::WriteOnly));
  opener.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1.part' && mv '%1.part' '%1'\n")
                   .arg(opened)
                   .toUtf8());
  opener.close();
  opener.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

  XvfbServer x;
  EXPECT_TRUE(x.running()) << "Xvfb did not start";
  QProcessEnvironment env;
  env.insert(QStringLiteral("PATH"), tools.path() + QLatin1Char(':') + qEnvironmentVariable("PATH"));
  // No desktop of a kind Qt would ask before xdg-open.
  env.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QString());
  env.insert(QStringLiteral("DESKTOP_SESSION"), QString());
  QuorviSession session(x, {}, env, program);
  EXPECT_TRUE(session.process.waitForStarted());
  const auto window = [&] { return session.screen.read(QRect(kWindowPlace, kWindowSize)); };
  const QImage up =
      pollScreen(kStartTimeoutMs, window, [](const QImage& w) { return isMetal(w.pixel(kMetal)); });
  EXPECT_TRUE(isMetal(up.pixel(kMetal))) << "the window did not come up";
  EXPECT_TRUE(session.clickAt(kWindowPlace + kOnQuorvi));
  QElapsedTimer clock;
  clock.start();
  while (!QFileInfo::exists(opened) && clock.elapsed() < waitMs) {
    QThread::msleep(50);
  }
  QFile result(opened);
  return result.open(QIODevice::ReadOnly) ? QString::fromUtf8(result.readAll()) : QString();
}

}  // namespace

// Run from its build folder the program opens the source tree's README; a copy of it in a folder
// with no README near it opens nothing.
TEST(HotLinkOfTheBuild, RunFromTheBuildFolderItOpensTheSourceTreesReadmeMovedElsewhereNothing) {
  const QString fromBuild = openedByTheHotLink(quorviProgram(), 10000);
  EXPECT_EQ(fromBuild.toStdString(),
            QUrl::fromLocalFile(QDir::cleanPath(QStringLiteral(QUORVI_SOURCE_DIR "/README.md")))
                .toString()
                .toStdString());

  QTemporaryDir elsewhere;
  const QString copy = elsewhere.filePath(QStringLiteral("bin/quorvi"));
  ASSERT_TRUE(QDir().mkpath(QFileInfo(copy).absolutePath()));
  ASSERT_TRUE(QFile::copy(quorviProgram(), copy));
  EXPECT_EQ(openedByTheHotLink(copy, 2000).toStdString(), "");
}

// The program as a package ships it (its debug information split off) names no folder of the
// build machine: the source folder appears in it neither as UTF-8 nor as UTF-16 text.
TEST(HotLinkOfTheBuild, TheProgramCarriesNoPathOfTheBuildMachine) {
  QTemporaryDir dir;
  const QString stripped = dir.filePath(QStringLiteral("quorvi"));
  QProcess objcopy;
  objcopy.start(QStringLiteral("objcopy"), {QStringLiteral("--strip-debug"), quorviProgram(), stripped});
  ASSERT_TRUE(objcopy.waitForFinished(60000) && objcopy.exitCode() == 0) << "objcopy failed";
  QFile program(stripped);
  ASSERT_TRUE(program.open(QIODevice::ReadOnly));
  const QByteArray bytes = program.readAll();
  const QString source = QDir::cleanPath(QStringLiteral(QUORVI_SOURCE_DIR));
  const QByteArray utf16(reinterpret_cast<const char*>(source.utf16()), source.size() * 2);
  EXPECT_FALSE(bytes.contains(source.toUtf8())) << source.toStdString() << " as UTF-8";
  EXPECT_FALSE(bytes.contains(utf16)) << source.toStdString() << " as UTF-16";
}
