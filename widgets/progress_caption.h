// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QSize>
#include <QString>

#include "widgets/bitmap_face.h"

// The gradient progress bar's time text as its picture shows it.
struct ProgressCaption {
  QString text;
  QFont font;
  BitmapFace face;  // the font's bitmap face, if it is one
  QColor color;
  bool centred = true;  // on the bar; otherwise on the fill
};

// Draws `caption` into `target`, the picture of a bar of `size` logical pixels with `fill` of
// them filled (at the picture's own device pixel ratio). With `clipInset` > 0 the text stays
// that far inside the picture's edges (the frames already drawn there).
void drawProgressCaption(QImage& target, QSize size, int fill, const ProgressCaption& caption, int clipInset);
