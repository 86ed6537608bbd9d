// SPDX-License-Identifier: GPL-3.0-or-later
// The main window on a screen of any device pixel ratio: CTest runs this binary again with
// QT_SCALE_FACTOR 1.5 and 2 (and QUORVI_EXPECT_RATIO to make sure the ratio took), together with
// the slider, drag and panel tests, which must give the same values as on an ordinary screen.
#include <QGuiApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "tests/support/window_fixture.h"
#include "ui/fonts.h"
#include "ui/skin.h"
#include "ui/skin_form.h"
#include "widgets/bitmap_slider.h"
#include "widgets/picture_button.h"
#include "widgets/picture_fit.h"
#include "widgets/picture_image.h"
#include "widgets/progress_core.h"
#include "widgets/skin_label.h"

namespace {

qreal screenRatio() {
  return qGuiApp->devicePixelRatio();
}

// Rows of `image` holding at least one pixel of `ink`.
int inkRows(const QImage& image, QRgb ink) {
  int rows = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if ((image.pixel(x, y) & RGB_MASK) == (ink & RGB_MASK)) {
        ++rows;
        break;
      }
    }
  }
  return rows;
}

TEST(ScaledScreen, TheScreenHasTheRatioTheRunAskedFor) {
  const QByteArray expected = qgetenv("QUORVI_EXPECT_RATIO");
  const qreal ratio = expected.isEmpty() ? 1.0 : expected.toDouble();
  EXPECT_DOUBLE_EQ(screenRatio(), ratio);
}

// Every control keeps its logical place and size whatever the ratio; the pictures carry the
// screen's ratio, so they fill those places with the screen's pixels.
TEST(ScaledScreen, ControlsKeepTheirLogicalLayoutWithPicturesAtTheScreensRatio) {
  WindowFixture f;
  TMainFenster& w = f.w();
  EXPECT_EQ(w.size(), QSize(443, 243));
  EXPECT_EQ(w.HintergrImg->geometry(), QRect(2, 0, 441, 144));
  EXPECT_EQ(w.Play->geometry(), QRect(10, 32, 43, 40));
  EXPECT_EQ(w.Stop->geometry(), QRect(96, 32, 43, 40));
  EXPECT_EQ(w.Leiste->geometry(), QRect(18, 168, 407, 34));
  EXPECT_EQ(w.Dot->geometry(), QRect(130, 124, 17, 17));
  EXPECT_EQ(w.Dot->pictureRect(), QRect(0, 0, 17, 17));
  EXPECT_EQ(w.VolLev->pictureRect(), QRect(0, 0, 121, 17));
  EXPECT_EQ(w.Slider1->geometry(), QRect(18, 202, 407, 41));
  EXPECT_EQ(w.Tamblo->pictureRect().size(), QSize(235, 164));
  const qreal ratio = screenRatio();
  EXPECT_NEAR(w.HintergrImg->picture().devicePixelRatio(), ratio, 0.01);
  EXPECT_EQ(logicalSizeOf(w.HintergrImg->picture()), QSize(441, 144));
  EXPECT_EQ(logicalSizeOf(w.Slider2->imageThumb()), QSize(32, 18));
}

// The terminal face is a bitmap face: its text on a scaled screen comes from the strike for the
// device size, as tall in device pixels as the 1x text times the ratio (not the 1x strike drawn
// at half its height, as Qt alone draws it). Both the progress caption and the label.
TEST(ScaledScreen, TerminalTextIsDrawnFromTheStrikeForTheScreensPixels) {
  const qreal ratio = screenRatio();
  installFontSubstitutes();
  const QFont terminal = skinFont(QStringLiteral("Terminal"), 12);
  const auto caption = [&](qreal pictureRatio) {
    ProgressCore core;
    core.setSize(QSize(140, 17));
    core.setDevicePixelRatio(pictureRatio);
    core.setFont(terminal);
    core.setCaption(QStringLiteral("0: 6"));
    return inkRows(core.image(), core.textColor().rgb());
  };
  const int logicalRows = caption(1.0);
  ASSERT_GE(logicalRows, 7);
  EXPECT_GE(caption(ratio), qRound(logicalRows * ratio) - 1);

  WindowFixture f;  // the label paints as a child of the window, at its screen's ratio
  SkinLabel label(&f.w());
  label.setTransparent(false);
  label.setBackgroundColor(Qt::white);
  label.setFont(terminal);
  label.setCaption(QStringLiteral("0: 6"));
  const QImage painted = label.grab().toImage();
  EXPECT_NEAR(painted.devicePixelRatio(), ratio, 0.01);
  EXPECT_GE(inkRows(painted, qRgb(0, 0, 0)), qRound(logicalRows * ratio) - 1);
}

// The background's red pixels of the ordinary skin are see-through in logical pixels, and the
// window's own red border columns too; the metal is not.
TEST(ScaledScreen, TheShapeLeavesOutTheRedOfTheOrdinarySkinInLogicalPixels) {
  WindowFixture f;
  f.w().updateShape();
  const QRegion shape = f.w().shapeRegion();
  const QImage background = Skin::load(1.0).background;
  int red = 0;
  for (int y = 0; y < background.height(); ++y) {
    for (int x = 0; x < background.width(); ++x) {
      const bool key = (background.pixel(x, y) & RGB_MASK) == 0xff0000u;
      const QPoint p(x + 2, y);
      if (key) {
        ++red;
        EXPECT_FALSE(shape.contains(p)) << p.x() << "," << p.y();
      }
    }
  }
  EXPECT_EQ(red, 10);
  EXPECT_FALSE(shape.contains(QPoint(0, 90)));
  EXPECT_FALSE(shape.contains(QPoint(1, 90)));
  EXPECT_TRUE(shape.contains(QPoint(200, 90)));
  EXPECT_TRUE(shape.contains(QPoint(3, 90)));
  EXPECT_TRUE(shape.contains(QPoint(441, 90)));
  EXPECT_TRUE(QRect(2, 0, 441, 144).contains(shape.boundingRect()));
  // At every ratio the shape is exactly the 1x one: the outline columns beside the red stay.
  EXPECT_TRUE(shape.contains(QPoint(2, 90)));
  EXPECT_TRUE(shape.contains(QPoint(442, 90)));
  EXPECT_EQ(shape.boundingRect(), QRect(2, 0, 441, 144));
}

// The shape taken from a device picture: a logical pixel is see-through when every device pixel
// it becomes on screen is red. At 2 those are its four device pixels; at 1.5 logical column (or
// row) 2k becomes device columns 3k and 3k + 1, and 2k + 1 device column 3k + 2 (Qt rounds the
// shape's edges to device pixels, halves upwards).
TEST(ScaledScreen, LogicalKeyPixelsAreThoseWhoseDevicePixelsAreAllRed) {
  struct Case {
    const char* name;
    QSize device;
    qreal ratio;
    std::vector<QPoint> red;         // device pixels painted red
    std::vector<QPoint> seeThrough;  // the logical pixels that come out red (of 4 x 2)
  };
  const std::vector<Case> cases = {
      {"2: all four", QSize(8, 4), 2.0, {{2, 0}, {3, 0}, {2, 1}, {3, 1}}, {{1, 0}}},
      {"2: three of four", QSize(8, 4), 2.0, {{2, 0}, {3, 0}, {2, 1}}, {}},
      {"1.5: an odd logical pixel is one device pixel", QSize(6, 3), 1.5, {{5, 0}, {5, 1}}, {{3, 0}}},
      {"1.5: the shared device column belongs to the even one", QSize(6, 3), 1.5, {{4, 0}, {4, 1}}, {}},
      {"1.5: an even logical pixel is two device pixels",
       QSize(6, 3),
       1.5,
       {{3, 0}, {4, 0}, {3, 1}, {4, 1}},
       {{2, 0}}},
      {"1.5: one of them is not enough", QSize(6, 3), 1.5, {{3, 0}, {3, 1}}, {}},
      {"1.5: an odd row too", QSize(6, 3), 1.5, {{0, 2}, {1, 2}}, {{0, 1}}},
      {"1.5: a picture a device pixel larger (the window's size rounded up)",
       QSize(7, 4),
       1.5,
       {{3, 0}, {4, 0}, {3, 1}, {4, 1}},
       {{2, 0}}},
  };
  for (const Case& c : cases) {
    QImage device(c.device, QImage::Format_RGB32);
    device.fill(qRgb(10, 10, 10));
    for (const QPoint p : c.red) {
      device.setPixel(p, qRgb(255, 0, 0));
    }
    const QImage logical = SkinForm::logicalKeyPixels(device, QSize(4, 2), c.ratio);
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 4; ++x) {
        const bool expected =
            std::find(c.seeThrough.begin(), c.seeThrough.end(), QPoint(x, y)) != c.seeThrough.end();
        EXPECT_EQ((logical.pixel(x, y) & RGB_MASK) == 0xff0000u, expected) << c.name << ": " << x << "," << y;
      }
    }
  }
  // A picture already in logical pixels is its own answer.
  QImage device(8, 4, QImage::Format_RGB32);
  device.fill(qRgb(255, 0, 0));
  EXPECT_EQ(SkinForm::logicalKeyPixels(device, device.size(), 1.0), device);
}

}  // namespace
