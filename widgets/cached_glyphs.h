// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QString>

#include <optional>

// One line of a bitmap face at a device pixel ratio of 1, drawn character by character from
// cached pictures instead of through Qt's text layout: a counter that changes 100 times a second
// would otherwise shape its text twice per change (once to measure, once to draw), most of what
// a change costs. Each character is drawn once by Qt into a mask; a line is the masks side by
// side at the characters' advances.
//
// That equals Qt's drawing only where the face has no kerning and no smoothed edges. So a font
// is taken only after a check: a sample line drawn both ways must come out pixel for pixel the
// same, and its width must be the sum of its characters' advances. A character whose mask is not
// pure on/off makes the cache refuse every line holding it. Where the cache refuses, the caller
// draws through Qt.
class CachedGlyphs {
 public:
  // Starts over for `font`; returns whether lines in it can be drawn from the cache.
  bool setFont(const QFont& font);
  bool usable() const { return usable_; }

  // The width of `text`, or nothing where the cache cannot draw it.
  std::optional<int> width(const QString& text);
  // Draws `text` in `colour` into `target`, its left edge at `left` and its top at `top` (as
  // QPainter::drawText with Qt::AlignTop puts it). Returns false, having drawn nothing, where the
  // cache cannot draw it.
  bool draw(QImage& target, int left, int top, const QString& text, QColor colour);

 private:
  struct Glyph {
    QImage mask;  // Format_Alpha8, kMargin columns either side of the character's cell
    int advance = 0;
    bool exact = false;
  };
  const Glyph& glyph(QChar c);

  QFont font_;
  bool usable_ = false;
  QHash<QChar, Glyph> glyphs_;
};
