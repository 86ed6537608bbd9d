// SPDX-License-Identifier: GPL-3.0-or-later
// Lines drawn from cached glyphs are pixel for pixel Qt's drawing, or the cache refuses them.
#include <QFontDatabase>
#include <QPainter>

#include <gtest/gtest.h>

#include "ui/fonts.h"
#include "widgets/cached_glyphs.h"

namespace {

QImage drawnByQt(const QFont& font, const QString& text, QSize size, QColor colour) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(QColor(30, 60, 200));
  QPainter painter(&image);
  painter.setFont(font);
  painter.setPen(colour);
  painter.drawText(QRect(QPoint(0, 0), size), Qt::AlignRight | Qt::AlignTop, text);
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
      const QSize size(*width + 5, QFontMetrics(c.font).height());
      QImage cached(size, QImage::Format_RGB32);
      cached.fill(QColor(30, 60, 200));
      ASSERT_TRUE(glyphs.draw(cached, size.width() - *width, 0, text, QColor(128, 0, 128)));
      EXPECT_EQ(cached, drawnByQt(c.font, text, size, QColor(128, 0, 128))) << text.toStdString();
    }
  }
}

}  // namespace
