// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/display_platform.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QtGlobal>
#include <cstring>

// Picks the Qt platform from the displays the session offers. applyPlatformChoice() gathers the
// facts, choosePlatform() ranks them without touching the system, and an X or Wayland result goes
// into the environment, where Qt reads it when the application object is built. The X probe and
// the Wayland socket probe really connect, so a display variable with no server behind it does not
// count.
PlatformChoice choosePlatform(const DisplayReach& reach) {
  if (reach.platformChosen) {
    return PlatformChoice::AsChosen;
  }
  if (reach.x) {
    return PlatformChoice::Xcb;
  }
  return reach.wayland ? PlatformChoice::Wayland : PlatformChoice::NoDisplay;
}

bool xDisplayReachable() {
  if (qEnvironmentVariableIsEmpty("DISPLAY")) {
    return false;
  }
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  // xcb_connect() returns an object even when it fails, so the error state decides, and that
  // object has to be released too.
  const bool reached = connection != nullptr && xcb_connection_has_error(connection) == 0;
  if (connection != nullptr) {
    xcb_disconnect(connection);
  }
  return reached;
}

bool waylandDisplayReachable() {
  // A compositor that started the program may hand it a connected socket instead of a name.
  if (!qEnvironmentVariableIsEmpty("WAYLAND_SOCKET")) {
    return true;
  }
  QByteArray path = qgetenv("WAYLAND_DISPLAY");
  if (path.isEmpty()) {
    path = "wayland-0";
  }
  if (!path.startsWith('/')) {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.isEmpty()) {
      return false;
    }
    path = runtime + '/' + path;
  }
  sockaddr_un address{};
  // The >= keeps a byte for the terminating zero, which the zeroed address supplies: with a
  // 108-byte sun_path the longest path is 107 bytes.
  if (static_cast<size_t>(path.size()) >= sizeof(address.sun_path)) {
    return false;
  }
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    return false;
  }
  const bool reached = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
  ::close(fd);
  return reached;
}

PlatformChoice applyPlatformChoice() {
  DisplayReach reach;
  reach.platformChosen = !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
  if (!reach.platformChosen) {
    reach.x = xDisplayReachable();
    // Also false when X answered and Wayland was not asked; choosePlatform() does not look at it
    // then.
    reach.wayland = !reach.x && waylandDisplayReachable();
  }
  const PlatformChoice choice = choosePlatform(reach);
  // AsChosen and NoDisplay leave the environment as it was.
  if (choice == PlatformChoice::Xcb) {
    qputenv("QT_QPA_PLATFORM", "xcb");
  } else if (choice == PlatformChoice::Wayland) {
    qputenv("QT_QPA_PLATFORM", "wayland");
  }
  return choice;
}

QString noDisplayText() {
  return QStringLiteral(
      "quorvi: Keine Anzeige erreichbar: weder ein X-Server (DISPLAY) noch ein Wayland-Compositor "
      "(WAYLAND_DISPLAY).");
}
