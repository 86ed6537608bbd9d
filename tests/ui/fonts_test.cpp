// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>

#include "ui/fonts.h"

// A skin font names an installed face itself, so Qt looks up no fallbacks for a name that is not
// there, and it is the face Qt's substitution of the window definition's name finds: the same
// family, style and size, and a text as wide.
TEST(SkinFonts, NameTheInstalledFaceThatSubstitutingTheirNameFinds) {
  installFontSubstitutes();
  struct Case {
    const char* face;
    int pixelHeight;
  };
  const Case cases[] = {
      {"Terminal", 12},  {"Terminal", 8},   {"Bauhaus 93", 11},    {"Bauhaus 93", 13},
      {"Ultra 911", 19}, {"Ultra 911", 40}, {"MS Sans Serif", 11},
  };
  const QString text = QStringLiteral("Quorvi optionen schließen 0:00 \u2013 Version");
  for (const Case& c : cases) {
    const QString face = QString::fromLatin1(c.face);
    const QFont font = skinFont(face, c.pixelHeight);
    QFont byName = font;  // the same size, width and spacing, asked for by the definition's name
    byName.setFamily(face);
    ASSERT_NE(font.family(), face) << c.face << ": no substitute is installed";
    EXPECT_TRUE(QFontDatabase::hasFamily(font.family())) << c.face << ": " << qPrintable(font.family());
    const QFontInfo made(font);
    const QFontInfo substituted(byName);
    EXPECT_EQ(made.family(), substituted.family()) << c.face;
    EXPECT_EQ(made.styleName(), substituted.styleName()) << c.face;
    EXPECT_EQ(made.pixelSize(), substituted.pixelSize()) << c.face;
    EXPECT_EQ(QFontMetrics(font).horizontalAdvance(text), QFontMetrics(byName).horizontalAdvance(text))
        << c.face;
  }
}
