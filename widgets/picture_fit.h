// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

// How a picture of size `picture` is placed in a control of size `control` (the picture-fitting
// rules of the plain picture kind): stretched, scaled with its aspect kept, or at its own size
// and cut by the control's edges; moved to the middle with `center`. The result is in the
// control's coordinates and may reach outside it (a centred picture larger than the control).
struct PictureFit {
  bool stretch = false;
  bool proportional = false;
  bool center = false;
};

QRect fittedPictureRect(QSize picture, QSize control, PictureFit fit);

// A picture's size in logical pixels: its pixel count divided by its device pixel ratio (a
// picture for a scaled screen holds more pixels than it covers). Layout, hit tests and every
// control's arithmetic use this size; only painting and pixel sampling use the device pixels.
QSize logicalSizeOf(const QImage& picture);
