// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/colour_key.h"

#include <QWidget>

namespace colour_key {

QImage keyAsAlpha(const QImage& image) {
  QImage keyed = image.convertToFormat(QImage::Format_ARGB32);
  // The sizes once: QImage's accessors are calls into Qt, several times a pixel's own work.
  const int width = keyed.width();
  const int height = keyed.height();
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(keyed.scanLine(y));
    for (int x = 0; x < width; ++x) {
      line[x] = isKey(line[x]) ? (line[x] & RGB_MASK) : (line[x] | 0xff000000u);
    }
  }
  return keyed;
}

bool drawnAsAlpha(const QWidget* widget) {
  return widget->window()->testAttribute(Qt::WA_TranslucentBackground);
}

}  // namespace colour_key
