// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/session_bus_daemon.h"

#include <sys/prctl.h>

#include <QElapsedTimer>
#include <csignal>

namespace {
// Runs a private dbus-daemon and hands out connections to it. The constructor blocks until the
// daemon has printed its address; on failure the address stays empty, which running() reports, and
// the error text tells why. The connection names collected by connect() are released in the
// destructor.
constexpr int kStartTimeoutMs = 10000;
}  // namespace

SessionBusDaemon::SessionBusDaemon() {
  if (!dir_.isValid()) {
    error_ = QStringLiteral("no temporary folder");
    return;
  }
  // The daemon ends with the test process, also when a test aborts before this object ends.
  daemon_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
  // The daemon prints its address, once listening, on its standard output.
  daemon_.start(QStringLiteral("dbus-daemon"),
                {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                 QStringLiteral("--print-address=1"), QStringLiteral("--address=unix:dir=") + dir_.path()});
  if (!daemon_.waitForStarted()) {
    error_ = QStringLiteral("dbus-daemon did not start: ") + daemon_.errorString();
    return;
  }
  QElapsedTimer clock;
  clock.start();
  QByteArray output;
  // Waits in slices of 100 ms so that a daemon that ends early is noticed before the full timeout.
  while (clock.elapsed() < kStartTimeoutMs && daemon_.state() == QProcess::Running) {
    daemon_.waitForReadyRead(100);
    output += daemon_.readAllStandardOutput();
    // Output may arrive in pieces; only a newline shows that the address is complete.
    if (output.contains('\n')) {
      address_ = QString::fromUtf8(output.left(output.indexOf('\n')).trimmed());
      return;
    }
  }
  error_ =
      QStringLiteral("dbus-daemon printed no address: ") + QString::fromUtf8(daemon_.readAllStandardError());
}

SessionBusDaemon::~SessionBusDaemon() {
  // Qt keeps named connections for the whole process, so they are closed here, before their daemon
  // stops.
  for (const QString& name : names_) {
    QDBusConnection::disconnectFromBus(name);
  }
  if (daemon_.state() != QProcess::NotRunning) {
    daemon_.terminate();
    if (!daemon_.waitForFinished(3000)) {
      daemon_.kill();
      daemon_.waitForFinished();
    }
  }
}

QDBusConnection SessionBusDaemon::connect(const QString& name) const {
  // Noted for the destructor, although the method is const for its callers.
  const_cast<QStringList&>(names_) << name;
  return QDBusConnection::connectToBus(address_, name);
}
