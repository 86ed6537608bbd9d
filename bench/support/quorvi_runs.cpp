// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/support/quorvi_runs.h"

#include <QDeadlineTimer>
#include <QImage>
#include <QProcess>
#include <QThread>

#include "tests/support/xvfb_server.h"

namespace {

constexpr int kSplashBoundMs = 5000;
// The centres of the Play pair and Stop, in window pixels.
constexpr int kPlayPairX = 31;
constexpr int kStopX = 117;
constexpr int kButtonsY = 52;

bool xdotool(const XvfbServer& server, const QStringList& args, QString* out = nullptr) {
  ChildProcess tool;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("DISPLAY"), server.display());
  tool.setProcessEnvironment(env);
  tool.start(QStringLiteral("xdotool"), args);
  if (!tool.waitForFinished(5000)) {
    return false;
  }
  if (out != nullptr) {
    *out = QString::fromLocal8Bit(tool.readAllStandardOutput());
  }
  return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

void click(const XvfbServer& server, int windowX, int windowY) {
  xdotool(server, {QStringLiteral("mousemove"), QString::number(kWindowLeft + windowX),
                   QString::number(kWindowTop + windowY), QStringLiteral("click"), QStringLiteral("1")});
}

bool windowShown(const XvfbServer& server, const QString& namePattern) {
  QString found;
  xdotool(server,
          {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), namePattern},
          &found);
  return !found.trimmed().isEmpty();
}

// Waits until the main window is on screen after the splash: the splash ("Invent — Quorvi") has
// come and gone. The main window is mapped, undrawn, during the splash already, so its own
// visibility says nothing.
bool waitForMainWindow(const XvfbServer& server) {
  const QString splash = QStringLiteral("^Invent");
  const QDeadlineTimer deadline(kWaitBoundMs);
  // A short splash may come and go between two looks; it never comes later than this.
  const QDeadlineTimer splashBound(kSplashBoundMs);
  while (!windowShown(server, splash) && !splashBound.hasExpired()) {
    QThread::msleep(20);
  }
  while (windowShown(server, splash) && !deadline.hasExpired()) {
    QThread::msleep(50);
  }
  // The splash goes before the main window is put on screen: one look between the two would
  // miss it.
  const QString mainWindow = QStringLiteral("^Quorvi$");
  bool shown = windowShown(server, mainWindow);
  while (!shown && !deadline.hasExpired()) {
    QThread::msleep(20);
    shown = windowShown(server, mainWindow);
  }
  return shown;
}

}  // namespace

ProgramCost measureProgram(const QString& program, const QString& file, int seconds, bool starfield) {
  XvfbServer server;
  if (!server.running()) {
    return {};
  }
  ChildProcess quorvi;
  quorvi.setProcessEnvironment(environmentFor(&server));
  quorvi.start(program, {file});
  if (!quorvi.waitForStarted(kWaitBoundMs) || !waitForMainWindow(server)) {
    endProcess(quorvi);
    return {};
  }
  QThread::msleep(500);  // the hand-over raises the window
  ProgramCost result;
  if (starfield) {
    click(server, kStopX, kButtonsY);
    // Far enough apart that the two clicks are never taken for a double click.
    QThread::msleep(700);
    click(server, kPlayPairX, kButtonsY);
    // The stars move in the video area: two pictures of it differ.
    QThread::msleep(300);
    const QImage first = server.screenshot().copy(kDisplayArea);
    QThread::msleep(100);
    const QImage second = server.screenshot().copy(kDisplayArea);
    result.starsMoving = !first.isNull() && first != second;
  }
  QThread::msleep(kSettleMs);
  result.cost = measureFor(quorvi, &server, seconds);
  return result;
}

Cost measureIdleWindow(const QString& program, int idleSeconds) {
  XvfbServer server;
  if (!server.running()) {
    return {};
  }
  ChildProcess quorvi;
  quorvi.setProcessEnvironment(environmentFor(&server));
  quorvi.start(program, {});
  if (!quorvi.waitForStarted(kWaitBoundMs) || !waitForMainWindow(server)) {
    endProcess(quorvi);
    return {};
  }
  QThread::msleep(static_cast<unsigned long>(idleSeconds) * 1000);
  Cost cost;
  cost.peakRssMb = peakRssMb(quorvi.processId());
  cost.ok = quorvi.state() == QProcess::Running && cost.peakRssMb > 0;
  endProcess(quorvi);
  return cost;
}
