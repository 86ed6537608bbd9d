// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/progress_caption.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

#include "widgets/device_text.h"

// Measures the caption with its own font, works out its top-left corner in logical pixels and
// leaves the drawing to drawDeviceText.
void drawProgressCaption(QImage& target, QSize size, int fill, const ProgressCaption& caption,
                         int clipInset) {
  const int cw = size.width();
  const int ch = size.height();
  QPainter painter(&target);
  if (clipInset > 0) {
    painter.setClipRect(QRect(clipInset, clipInset, cw - 2 * clipInset, ch - 2 * clipInset));
  }
  painter.setPen(caption.color);
  const QFontMetrics metrics(caption.font);
  const int advance = metrics.horizontalAdvance(caption.text);
  const int centreWidth = caption.centred ? cw : fill;
  // Text wider than its span starts at 0: on a fill of 20, a text 60 wide would otherwise begin at
  // -20.
  const int x = std::max(0, (centreWidth - advance) / 2);
  const int y = std::max(0, (ch - metrics.height()) / 2);
  drawDeviceText(painter, QRect(x, y, advance, metrics.height()), Qt::AlignLeft | Qt::AlignTop, caption.text,
                 caption.font, caption.face);
}
