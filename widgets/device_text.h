// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QPainter>
#include <QRect>
#include <QString>

#include "widgets/bitmap_face.h"

// Text of bitmap faces on scaled screens. Qt's font database knows only one strike of a bitmap
// face with several (the skin's terminal face has nine, 12 to 32 pixels), so on a 2x screen Qt
// draws its 12-pixel strike where 24 pixels belong: digits half as tall as their places, spread
// over twice their width. Such text is drawn from the face's own file at the strike for the
// device size instead.

// Draws `text` like QPainter::drawText(rect, flags, text) with `font` and the painter's pen. A
// valid `face` at a device pixel ratio other than 1 is drawn from its strike nearest the device
// size (one line, horizontal alignment left, right or centre, vertical alignment top, neither
// underlined nor struck out); anything else is drawn by Qt as it is.
void drawDeviceText(QPainter& painter, const QRect& rect, int flags, const QString& text, const QFont& font,
                    const BitmapFace& face);
