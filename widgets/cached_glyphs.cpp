// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/cached_glyphs.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace {

// Room either side of a character's cell for a glyph that reaches past it.
constexpr int kMargin = 4;

// What the check draws: a counter's and a play time's characters.
const QString kSample = QStringLiteral("0123456789:- ");

// The reference for setFont()'s check: the same format, background and starting column as the
// cached line, so the two images can be compared directly.
QImage drawnByQt(const QFont& font, const QString& text, QSize size, QColor colour, QColor background) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(background);
  QPainter painter(&image);
  painter.setFont(font);
  painter.setPen(colour);
  painter.drawText(QRect(kMargin, 0, size.width() - 2 * kMargin, size.height()), Qt::AlignLeft | Qt::AlignTop,
                   text);
  return image;
}

}  // namespace

bool CachedGlyphs::setFont(const QFont& font) {
  font_ = font;
  glyphs_.clear();
  // Set ahead of the check because width() and draw(), which the check itself runs, refuse
  // everything while this is false.
  usable_ = true;
  const QFontMetrics metrics(font);
  // Measuring the sample also fills the cache with its characters. Kerning would make Qt's width
  // for the whole line differ from this sum of single advances.
  const std::optional<int> sampleWidth = width(kSample);
  if (!sampleWidth || *sampleWidth != metrics.horizontalAdvance(kSample)) {
    usable_ = false;
    return false;
  }
  const QSize size(*sampleWidth + 2 * kMargin, metrics.height());
  const QColor colour(128, 0, 128);
  const QColor background(90, 160, 40);
  QImage cached(size, QImage::Format_RGB32);
  cached.fill(background);
  usable_ = draw(cached, kMargin, 0, kSample, colour) &&
            cached == drawnByQt(font, kSample, size, colour, background);
  return usable_;
}

// The reference points into glyphs_, where a later insertion may move the entries, so finish with
// it before asking for a character not yet cached.
const CachedGlyphs::Glyph& CachedGlyphs::glyph(QChar c) {
  auto found = glyphs_.constFind(c);
  if (found != glyphs_.constEnd()) {
    return *found;
  }
  const QFontMetrics metrics(font_);
  Glyph made;
  made.advance = metrics.horizontalAdvance(c);
  QImage drawn(made.advance + 2 * kMargin, metrics.height(), QImage::Format_ARGB32_Premultiplied);
  drawn.fill(Qt::transparent);
  {
    // The inner block ends the painter before the picture is read.
    QPainter painter(&drawn);
    painter.setFont(font_);
    painter.setPen(Qt::white);
    painter.drawText(QRect(kMargin, 0, made.advance, metrics.height()), Qt::AlignLeft | Qt::AlignTop,
                     QString(c));
  }
  // Only coverage is kept, so one mask serves every text colour.
  made.mask = drawn.convertToFormat(QImage::Format_Alpha8);
  made.exact = true;
  for (int y = 0; y < made.mask.height() && made.exact; ++y) {
    const uchar* row = made.mask.constScanLine(y);
    for (int x = 0; x < made.mask.width(); ++x) {
      if (row[x] != 0 && row[x] != 255) {
        made.exact = false;  // a smoothed edge blends with what lies beneath
        break;
      }
    }
  }
  return *glyphs_.insert(c, made);
}

std::optional<int> CachedGlyphs::width(const QString& text) {
  if (!usable_) {
    return std::nullopt;
  }
  int sum = 0;
  for (const QChar c : text) {
    const Glyph& g = glyph(c);
    if (!g.exact) {
      return std::nullopt;
    }
    sum += g.advance;
  }
  return sum;
}

bool CachedGlyphs::draw(QImage& target, int left, int top, const QString& text, QColor colour) {
  // Testing width() for presence, not value, lets empty text (width 0) succeed. It also checks and
  // caches every character before the first pixel is written, so a refusal leaves the target
  // untouched and the loop below inserts nothing.
  if (!usable_ || target.format() != QImage::Format_RGB32 || !width(text)) {
    return false;
  }
  const QRgb pen = colour.rgb();
  // Sizes and rows are read once: the loop runs for every pixel of every character, and each
  // of QImage's accessors is a call into the library.
  const int targetWidth = target.width();
  const int targetHeight = target.height();
  // bits() detaches an image that shares its data, so it is called once, ahead of all the writing.
  uchar* const targetBits = target.bits();
  const qsizetype targetStride = target.bytesPerLine();
  int x = left;
  for (const QChar c : text) {
    const Glyph& g = glyph(c);
    const int originX = x - kMargin;
    // The mask's columns that land inside the target.
    const int firstColumn = std::max(0, -originX);
    // With left 0, originX is -4 and columns start at 4, skipping the margin. An advance of 6
    // gives a mask 14 wide; in a target 8 wide the end is min(14, 12) = 12, filling target columns
    // 0 to 7. A character wholly outside gets an empty range.
    const int endColumn = std::min(static_cast<int>(g.mask.width()), targetWidth - originX);
    const int firstRow = std::max(0, -top);
    const int endRow = std::min(static_cast<int>(g.mask.height()), targetHeight - top);
    for (int y = firstRow; y < endRow; ++y) {
      const uchar* mask = g.mask.constScanLine(y);
      auto* row = reinterpret_cast<QRgb*>(targetBits + (top + y) * targetStride);
      for (int mx = firstColumn; mx < endColumn; ++mx) {
        // Mask values here are only 0 or 255, so no blending is needed. Skipping zeros keeps what
        // a neighbour drew where the margins overlap.
        if (mask[mx] != 0) {
          row[originX + mx] = pen;
        }
      }
    }
    // Steps by the advance, not the mask's width, which includes both margins.
    x += g.advance;
  }
  return true;
}
