// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A private session bus (dbus-daemon --session) for tests of the desktop session: the player's
// names and objects live there, never on the bus of the desktop the tests may run on. Its socket
// is in a temporary folder of its own; the daemon stops when this ends.
class SessionBusDaemon {
 public:
  SessionBusDaemon();
  ~SessionBusDaemon();
  SessionBusDaemon(const SessionBusDaemon&) = delete;
  SessionBusDaemon& operator=(const SessionBusDaemon&) = delete;

  bool running() const { return !address_.isEmpty(); }
  QString startError() const { return error_; }
  // What DBUS_SESSION_BUS_ADDRESS names for a program on this bus.
  QString address() const { return address_; }
  // A connection of this process of its own, under `name` (each name is a client of its own).
  QDBusConnection connect(const QString& name) const;

 private:
  QTemporaryDir dir_;
  QProcess daemon_;
  QString address_;
  QString error_;
  QStringList names_;
};
