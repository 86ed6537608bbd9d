// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QStringList>
#include <QThread>

#include "tests/support/pulse_server.h"
#include "tests/support/xvfb_server.h"

// Starts a Quorvi program (the built one, or an installed or unpacked copy) on a private X
// server, with libmpv's null audio output unless a sound server is given. The program is
// killed when this ends. It reaches no session bus (so never the desktop's, where a running
// Quorvi would take its file) unless `environment` names one; `environment` is applied last,
// and an empty value removes the variable.
class RunningQuorvi {
 public:
  RunningQuorvi(const QString& program, const XvfbServer& x, const QStringList& arguments,
                const PulseServer* sound = nullptr, const QMap<QString, QString>& environment = {});
  ~RunningQuorvi();
  RunningQuorvi(const RunningQuorvi&) = delete;
  RunningQuorvi& operator=(const RunningQuorvi&) = delete;

  QProcess process;
};

// Waits until `ready` holds for a screenshot, or the deadline passes; returns the last one.
// The deadline is generous: the machine may be busy; the wait ends as soon as the state shows.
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

// Starts `program` on a private X server with a generated tone on its command line and checks
// what a user sees: the window at its designed place, shaped by the colour key (no pure red on
// screen, the desktop through its cut-outs), and the lit Play indicator once it plays.
void expectPlaysInTheShapedWindow(const QString& program);
