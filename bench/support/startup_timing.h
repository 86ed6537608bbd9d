// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <vector>

// Start-up times, each from the moment the benchmark starts the process (fork and exec
// included) to what a user notices, for the program and its reference started alternately,
// after one start of each that is not counted (warm caches).

struct StartupTimes {
  std::vector<double> programMs;
  std::vector<double> referenceMs;
  bool ok = false;
  QString failure;  // why not, when not ok
};

// The middle value (the mean of the two middle ones for an even count), or 0 for none.
double medianOf(std::vector<double> values);

// Exec to the splash drawn: `program` with no file against `plainWindow` (a plain window of the
// splash's size at the splash's place), `pairs` starts of each on one private Xvfb. Drawn is a
// pixel of the splash's emblem, near its left edge, turning from the black screen to the
// emblem's white, and the same pixel turning white in the plain window; the benchmark watches it
// about every millisecond. Both on a screen scaled by `scale` (QT_SCALE_FACTOR) when it is not 1.
StartupTimes timeSplashDrawn(const QString& program, const QString& plainWindow, int pairs,
                             double scale = 1.0);

// Exec to the first sound: `program` with `file` on its command line against `mpv FILE`, both
// through libmpv's PulseAudio output to a private PulseAudio server whose sink is recorded; the
// first sound is the first recorded sample above the silence that the previous start left.
StartupTimes timeFirstSound(const QString& program, const QString& file, int pairs);
