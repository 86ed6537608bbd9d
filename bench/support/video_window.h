// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSize>
#include <QString>

#include "bench/support/process_cost.h"

// The video rows: the main window in video mode against mpv's own X11 output.

// The child mode that runs the window: the real window and engine, shown at its place on the X
// server the environment names, opened through a scripted answer of the dialog that chooses the
// video filter (a real dialog cannot be driven reliably here). Prints "playing" once it opened.
int runVideoWindow(int argc, char** argv, const QString& file);

struct VideoCost {
  Cost cost;
  // Two pictures of the panel taken before the span differed: the video plays in it.
  bool pictureMoving = false;
};

// This benchmark's executable in that child mode (`childMode` is the option that selects it) on
// a fresh Xvfb, measured for `seconds` after the settling time.
VideoCost measureVideoWindow(const QString& childMode, const QString& file, int seconds);

// How mpv's window shows the picture: stretched over it, as the panel shows a video opened in
// video mode, or at its own size with its top-left corner in the window's, the rest cut off, as
// the panel shows a video from the command line.
enum class MpvPicture { kStretched, kOwnSize };

// `mpv --no-config --vo=x11 --ao=null` playing `file` in a window of `size` on a fresh Xvfb,
// measured the same way; not ok without mpv.
Cost measureMpvX11(const QString& file, QSize size, int seconds, MpvPicture picture = MpvPicture::kStretched);
