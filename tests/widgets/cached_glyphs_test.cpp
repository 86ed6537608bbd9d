// SPDX-License-Identifier: GPL-3.0-or-later
// Lines drawn from cached glyphs are pixel for pixel Qt's drawing, or the cache refuses them.
#include <QFontDatabase>
#include <QPainter>

#include <gtest/gtest.h>

#include "ui/fonts.h"
#include "widgets/cached_glyphs.h"

namespace {

// `text` as Qt draws it into a picture of `size`, its left edge at `left` and its top at `top`.
QImage drawnByQt(const QFont& font, const QString& text, QSize size, QPoint topLeft, QColor colour) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(QColor(30, 60, 200));
  QPainter painter(&image);
  painter.setFont(font);
  painter.setPen(colour);
  painter.drawText(QRect(topLeft, QSize(QFontMetrics(font).horizontalAdvance(text), size.height())),
                   Qt::AlignLeft | Qt::AlignTop, text);
  return image;
}

TEST(CachedGlyphs, DrawsABitmapFaceAsQtDoesAndRefusesSmoothedEdges) {
  installFontSubstitutes();
  const struct {
    const char* what;
    QFont font;
    bool usable;
  } cases[] = {
      {"the counter's bitmap face", skinFont(QStringLiteral("Terminal"), 8), true},
      {"a smoothed scalable face", QFont(QStringLiteral("DejaVu Sans"), 11), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CachedGlyphs glyphs;
    EXPECT_EQ(glyphs.setFont(c.font), c.usable);
    for (const QString& text : {QStringLiteral("0"), QStringLiteral("30041"), QStringLiteral("1:07")}) {
      const std::optional<int> width = glyphs.width(text);
      ASSERT_EQ(width.has_value(), c.usable) << text.toStdString();
      if (!width) {
        continue;
      }
      EXPECT_EQ(*width, QFontMetrics(c.font).horizontalAdvance(text));
      const int height = QFontMetrics(c.font).height();
      // Inside the picture, and cut off on every side (a label narrower or lower than its text).
      const struct {
        QSize size;
        QPoint topLeft;
      } places[] = {{{*width + 5, height}, {5, 0}}, {{*width * 2 / 3, height - 2}, {-2, -1}}};
      for (const auto& place : places) {
        QImage cached(place.size, QImage::Format_RGB32);
        cached.fill(QColor(30, 60, 200));
        ASSERT_TRUE(glyphs.draw(cached, place.topLeft.x(), place.topLeft.y(), text, QColor(128, 0, 128)));
        EXPECT_EQ(cached, drawnByQt(c.font, text, place.size, place.topLeft, QColor(128, 0, 128)))
            << text.toStdString() << " at " << place.topLeft.x() << ", " << place.topLeft.y();
      }
    }
  }
}

}  // namespace
