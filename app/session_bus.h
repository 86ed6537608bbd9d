// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Whether the desktop session has a message bus, decided without starting one. libdbus (and so
// Qt, its tray icon and its accessibility bridge) falls back to "autolaunch:" when neither
// DBUS_SESSION_BUS_ADDRESS nor the session's socket $XDG_RUNTIME_DIR/bus names a bus, and on X11
// that spawns dbus-launch, which leaves a bus daemon of Quorvi's own running. A media player
// must not do that: without a session bus it uses none.
//
// Call both before the application object exists.
//
// Whether a session bus is there to use: an address the user set (used as it is), or the
// session's own socket.
bool sessionBusFound();
// Sets DBUS_SESSION_BUS_ADDRESS to "disabled:", an address libdbus cannot connect to, so no part
// of the program (nor a program it starts) autolaunches a bus.
void forbidBusAutolaunch();
