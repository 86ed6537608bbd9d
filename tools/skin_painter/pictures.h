// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "canvas.h"

#include <vector>

namespace skin_painter {

// Each function draws at the given scale (1 for the set the program carries); sizes below are
// logical pixels.
QImage paintBackground(int scale);             // 441 x 144
std::vector<Picture> paintButtons(int scale);  // the nine buttons and their hover pictures, 43 x 40
QImage paintSwitch(int scale, bool pressed);   // 63 x 22
QImage paintDot(int scale, bool pressed);      // 39 x 39
QImage paintCaptionPlate(int scale);           // 142 x 20
QImage paintScale(int scale);                  // 407 x 34
QImage paintVolumeTrack(int scale);            // 597 x 41
QImage paintVolumeThumb(int scale);            // 32 x 18
QImage paintPositionTrack(int scale);          // 407 x 41
QImage paintPositionThumb(int scale);          // 48 x 34
QImage paintEmblem(int scale);                 // 235 x 164
// The emblem's pixels that hold ink (everything that is not white), inclusive bounds.
constexpr int kEmblemInkLeft = 37;
constexpr int kEmblemInkRight = 182;
constexpr int kEmblemInkTop = 55;
constexpr int kEmblemInkBottom = 132;
// The emblem's colour at (u, v) in its own logical pixels; white outside the figure.
Colour emblemAt(double u, double v, int scale);
// The program icon, drawn for each size trays and task bars ask for, so none is scaled.
constexpr int kIconSizes[] = {16, 22, 24, 32, 48};
QImage paintIcon(int size, int scale);  // a size of kIconSizes; 16-colour indexed with a mask entry
// The sizes desktops show in menus, launchers and file managers: the emblem's bird, smoothly
// shaded, on a rounded white tile with a green rim; 32-bit with alpha.
constexpr int kLargeIconSizes[] = {64, 128, 256};
QImage paintLargeIcon(int size, int scale);

}  // namespace skin_painter
