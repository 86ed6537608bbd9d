// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>
#include <QString>

#include "bench/support/process_cost.h"

// The built program on a private Xvfb, measured as a user runs it: libmpv's null audio output,
// no session bus, the X server's CPU counted with the program's.

// Where the main window puts itself on the screen and what is inside it, in screen pixels.
constexpr int kWindowLeft = 442;
constexpr int kWindowTop = 205;
// The video area inside its bevel: the panel the starfield and the video are drawn in.
constexpr QRect kDisplayArea(kWindowLeft + 278, kWindowTop + 10, 156, 116);

// What the audio rows measured besides the cost.
struct ProgramCost {
  Cost cost;
  // With the starfield: two pictures of the video area differed before the span.
  bool starsMoving = false;
};

// `program` with `file` on its command line, measured for `seconds` once its main window is on
// screen after the splash. With `starfield`, Stop and then Play are clicked first: Play starts
// the starfield in audio mode and hides the logo, as after opening through the dialog.
ProgramCost measureProgram(const QString& program, const QString& file, int seconds, bool starfield);

// `program` with no file: the peak resident set once the splash has gone and the window has
// stood idle for `idleSeconds`. Only the peak and `ok` of the result are set.
Cost measureIdleWindow(const QString& program, int idleSeconds);
