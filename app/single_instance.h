// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QStringList>

class ForwardedStartReceiver;

// Which start of Quorvi in a desktop session runs the program.
enum class StartRole {
  First,      // this start owns the session's player name and runs the player
  Forwarded,  // another start runs the player and took this start's request: exit
  Alone,      // no bus, or the running one did not answer: run a player of its own, off the bus
};

// Decides at start-up, before any window exists, whether this start is the session's first.
// The bus name decides: of two starts at the same moment the bus gives it to one. `receiver`
// (the first start's end of a forwarded request) is put on the bus before the name is claimed, so a
// request never finds the name without its object. A later start sends the running program its
// file (the first of `arguments`, made absolute here, where it was named) or, without one, asks
// for the window. If that owner did not take the request because it is ending (it gave the
// name up first), or went away meanwhile, the name is claimed again, or the request goes to
// whoever owns the name by then.
StartRole claimOrForward(QDBusConnection bus, ForwardedStartReceiver& receiver, const QStringList& arguments);
