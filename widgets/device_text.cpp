// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/device_text.h"

#include <QGlyphRun>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QRawFont>
#include <memory>

namespace {

// One raw font per file and device size, kept for the program's life: a handful at most.
const QRawFont& rawFontAt(const QString& file, int pixelSize) {
  static QHash<QString, std::shared_ptr<QRawFont>> fonts;
  const QString key = file + QLatin1Char('@') + QString::number(pixelSize);
  std::shared_ptr<QRawFont>& font = fonts[key];
  if (!font) {
    font = std::make_shared<QRawFont>(file, pixelSize);
  }
  return *font;
}

}  // namespace

void drawDeviceText(QPainter& painter, const QRect& rect, int flags, const QString& text, const QFont& font,
                    const BitmapFace& face) {
  const qreal ratio = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
  const bool plainLine = (flags & (Qt::TextWordWrap | Qt::AlignVCenter | Qt::AlignBottom)) == 0 &&
                         !font.underline() && !font.strikeOut();
  const QRawFont* raw = nullptr;
  if (face.isValid() && ratio != 1.0 && plainLine && !text.isEmpty()) {
    raw = &rawFontAt(face.file, qRound(face.pixelSize * ratio));
  }
  if (raw == nullptr || !raw->isValid()) {
    painter.setFont(font);
    painter.drawText(rect, flags, text);
    return;
  }
  const QList<quint32> glyphs = raw->glyphIndexesForString(text);
  const QList<QPointF> advances = raw->advancesForGlyphIndexes(glyphs);
  QList<QPointF> positions;
  positions.reserve(advances.size());
  qreal width = 0;
  for (const QPointF& advance : advances) {
    positions.append(QPointF(width, 0));
    width += advance.x();
  }
  QGlyphRun run;
  run.setRawFont(*raw);
  run.setGlyphIndexes(glyphs);
  run.setPositions(positions);

  // The raw font measures in device pixels; the painter draws in logical ones.
  qreal left = rect.left();
  const qreal logicalWidth = width / ratio;
  if ((flags & Qt::AlignRight) != 0) {
    left = rect.left() + rect.width() - logicalWidth;
  } else if ((flags & Qt::AlignHCenter) != 0) {
    left = rect.left() + (rect.width() - logicalWidth) / 2;
  }
  painter.save();
  painter.scale(1 / ratio, 1 / ratio);
  // Whole device pixels, so the strike's pixels land on the screen's.
  painter.drawGlyphRun(QPointF(qRound(left * ratio), qRound(rect.top() * ratio + raw->ascent())), run);
  painter.restore();
}
