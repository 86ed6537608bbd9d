// SPDX-License-Identifier: GPL-3.0-or-later
// The main window on a screen of any device pixel ratio: CTest runs this binary again with
// QT_SCALE_FACTOR 1.5 and 2 (and QUORVI_EXPECT_RATIO to make sure the ratio took), together with
// the slider, drag and panel tests, which must give the same values as on an ordinary screen.
#include <QGuiApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>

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
  // At whole ratios the shape is exactly the 1x one; at fractional ones the windowing system's
  // rounding of the mask to device pixels costs the logical pixels right beside the red.
  const qreal ratio = screenRatio();
  if (ratio == std::floor(ratio)) {
    EXPECT_TRUE(shape.contains(QPoint(2, 90)));
    EXPECT_TRUE(shape.contains(QPoint(442, 90)));
    EXPECT_EQ(shape.boundingRect(), QRect(2, 0, 441, 144));
  }
}

// The shape taken from a device picture: at ratio 2 a logical pixel is see-through when any of
// its four device pixels is red; at 1.5 the neighbouring device pixels count too.
TEST(ScaledScreen, LogicalKeyPixelsTakeAnyRedDevicePixelTheyTouch) {
  QImage device(8, 4, QImage::Format_RGB32);
  device.fill(qRgb(10, 10, 10));
  device.setPixel(3, 1, qRgb(255, 0, 0));  // inside logical pixel (1, 0) at ratio 2
  const QImage two = SkinForm::logicalKeyPixels(device, QSize(4, 2));
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 4; ++x) {
      EXPECT_EQ((two.pixel(x, y) & RGB_MASK) == 0xff0000u, x == 1 && y == 0) << x << "," << y;
    }
  }
  QImage fractional(6, 3, QImage::Format_RGB32);
  fractional.fill(qRgb(10, 10, 10));
  fractional.setPixel(5, 0, qRgb(255, 0, 0));  // the last device column: logical pixel 3
  const QImage logical = SkinForm::logicalKeyPixels(fractional, QSize(4, 2));
  EXPECT_EQ(logical.pixel(3, 0) & RGB_MASK, 0xff0000u);
  EXPECT_EQ(logical.pixel(2, 0) & RGB_MASK, 0xff0000u) << "its neighbour touches the device column too";
  EXPECT_NE(logical.pixel(0, 0) & RGB_MASK, 0xff0000u);
  EXPECT_NE(logical.pixel(1, 1) & RGB_MASK, 0xff0000u);
  // A picture already in logical pixels is its own answer.
  EXPECT_EQ(SkinForm::logicalKeyPixels(device, device.size()), device);
}

}  // namespace
