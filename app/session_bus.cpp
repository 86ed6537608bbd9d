// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/session_bus.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QtGlobal>

namespace {

// The socket libdbus takes as the session bus when no address is given: $XDG_RUNTIME_DIR/bus,
// a socket owned by this user.
bool hasRuntimeBusSocket() {
  const QByteArray runtimeDir = qgetenv("XDG_RUNTIME_DIR");
  if (runtimeDir.isEmpty()) {
    return false;
  }
  const QByteArray socketPath = runtimeDir + "/bus";
  struct stat info {};
  return ::stat(socketPath.constData(), &info) == 0 && S_ISSOCK(info.st_mode) && info.st_uid == ::getuid();
}

}  // namespace

bool sessionBusFound() {
  return !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") || hasRuntimeBusSocket();
}

void forbidBusAutolaunch() {
  qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
}
