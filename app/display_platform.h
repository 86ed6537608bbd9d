// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

// Which of Qt's platforms the program starts on, decided before the application object exists.
// The window's shape and its place need X11, so an X display wins wherever one is reachable
// (XWayland included); a Wayland session without X runs natively; a platform the user chose
// (QT_QPA_PLATFORM) is left to Qt.
enum class PlatformChoice { AsChosen, Xcb, Wayland, NoDisplay };

struct DisplayReach {
  bool platformChosen = false;
  bool x = false;
  bool wayland = false;
};

PlatformChoice choosePlatform(const DisplayReach& reach);

// Whether an X server answers on DISPLAY (a connection is made and closed again).
bool xDisplayReachable();
// Whether a Wayland compositor listens where a client would connect: WAYLAND_SOCKET, or the
// socket WAYLAND_DISPLAY names ("wayland-0" when unset), relative to XDG_RUNTIME_DIR unless
// absolute.
bool waylandDisplayReachable();

// Looks at the session and sets QT_QPA_PLATFORM for the choice (X is asked first; Wayland only
// when X does not answer). Returns the choice.
PlatformChoice applyPlatformChoice();

// The line written to standard error when there is no display at all.
QString noDisplayText();
