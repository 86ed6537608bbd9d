// SPDX-License-Identifier: GPL-3.0-or-later
// The skin for scaled screens: the painter's 2x set against the 1x set (sizes, where the
// see-through red is, in logical pixels), how the loader hands it out at 2x and at fractional
// ratios, and the resampling that keeps the colour key exact.
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

#include <string>

#include "ui/skin.h"
#include "widgets/picture_fit.h"

namespace {

constexpr const char* kPictures[] = {
    "background",     "play",         "play_hover",     "play_on",        "play_on_hover",
    "pause",          "pause_hover",  "pause_on",       "pause_on_hover", "stop",
    "stop_hover",     "back",         "back_hover",     "forward",        "forward_hover",
    "open",           "open_hover",   "minimize",       "minimize_hover", "switch",
    "switch_pressed", "dot",          "dot_pressed",    "caption_plate",  "scale",
    "volume_track",   "volume_thumb", "position_track", "position_thumb", "emblem",
};

QImage resource(const std::string& name) {
  return QImage(QStringLiteral(":/skin/") + QString::fromStdString(name) + QStringLiteral(".png"))
      .convertToFormat(QImage::Format_RGB32);
}

bool isKey(QRgb c) {
  return (c & RGB_MASK) == 0xff0000u;
}

// The red of the 1x set holds in logical pixels at 2x: a logical pixel whose four device pixels
// are all red is red at 1x, and a logical pixel red at 1x has red in its block (the finer set
// draws the same curves, so an edge pixel may be partly red at 2x).
TEST(ScaledSkin, TheTwiceAsFineSetKeepsTheSizesAndTheRedOfTheOrdinaryOne) {
  for (const char* name : kPictures) {
    SCOPED_TRACE(name);
    const QImage one = resource(name);
    const QImage two = resource(std::string(name) + "@2x");
    ASSERT_FALSE(one.isNull());
    ASSERT_FALSE(two.isNull());
    ASSERT_EQ(two.size(), one.size() * 2);
    int mismatches = 0;
    int finerPixels = 0;
    for (int y = 0; y < one.height(); ++y) {
      for (int x = 0; x < one.width(); ++x) {
        int red = 0;
        for (int dy = 0; dy < 2; ++dy) {
          for (int dx = 0; dx < 2; ++dx) {
            red += isKey(two.pixel(2 * x + dx, 2 * y + dy)) ? 1 : 0;
          }
        }
        const bool redAt1x = isKey(one.pixel(x, y));
        if ((red == 4 && !redAt1x) || (redAt1x && red == 0)) {
          ++mismatches;
          ADD_FAILURE() << "logical pixel " << x << "," << y << ": 1x red " << redAt1x << ", 2x red " << red
                        << " of 4";
          if (mismatches > 5) {
            return;
          }
        }
        if (red > 0 && red < 4) {
          ++finerPixels;
        }
      }
    }
    // Only curved key edges (the switches' and the dot's round shapes) are split inside a block.
    const std::string n(name);
    if (n.rfind("switch", 0) != 0 && n.rfind("dot", 0) != 0) {
      EXPECT_EQ(finerPixels, 0);
    }
  }
}

TEST(ScaledSkin, AtRatioTwoTheLoaderHandsOutThe2xPicturesAtTheirLogicalSizes) {
  const Skin one = Skin::load(1.0);
  const Skin two = Skin::load(2.0);
  const std::pair<QImage Skin::*, const char*> fields[] = {
      {&Skin::background, "background"},
      {&Skin::stop, "stop"},
      {&Skin::switchRaised, "switch"},
      {&Skin::dot, "dot"},
      {&Skin::volumeThumb, "volume_thumb"},
      {&Skin::positionThumb, "position_thumb"},
      {&Skin::emblem, "emblem"},
      {&Skin::volumeTrack, "volume_track"},
  };
  for (const auto& [field, name] : fields) {
    SCOPED_TRACE(name);
    const QImage& picture = two.*field;
    EXPECT_EQ(picture.devicePixelRatio(), 2.0);
    EXPECT_EQ(logicalSizeOf(picture), (one.*field).size());
    EXPECT_EQ(picture.convertToFormat(QImage::Format_RGB32), resource(std::string(name) + "@2x"));
  }
}

// At a fractional ratio the 2x set is smoothed down; red stays exact, and no colour next to it
// takes a tint from it (a plain smoothing would turn grey beside red into pink).
TEST(ScaledSkin, ResamplingKeepsTheKeyExactAndLeavesNoRedFringe) {
  QImage picture(40, 20, QImage::Format_RGB32);
  picture.fill(qRgb(128, 128, 128));
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < 15; ++x) {
      picture.setPixel(x, y, 0xffff0000u);
    }
  }
  picture.setDevicePixelRatio(2.0);
  const QImage out = keyedResample(picture, 1.5);
  ASSERT_EQ(out.size(), QSize(30, 15));
  EXPECT_EQ(out.devicePixelRatio(), 1.5);
  EXPECT_EQ(logicalSizeOf(out), QSize(20, 10));
  int key = 0;
  for (int y = 0; y < out.height(); ++y) {
    for (int x = 0; x < out.width(); ++x) {
      const QRgb c = out.pixel(x, y) & RGB_MASK;
      if (c == 0xff0000u) {
        ++key;
        continue;
      }
      EXPECT_EQ(c, qRgb(128, 128, 128) & RGB_MASK) << x << "," << y;
    }
  }
  // 15 of 40 columns are key: 11.25 of 30; the column half covered by it counts as key.
  EXPECT_EQ(key, 11 * out.height());

  // A colour that would come out as the key is nudged off it.
  QImage almost(4, 4, QImage::Format_RGB32);
  almost.fill(qRgb(255, 0, 0));
  almost.setPixel(0, 0, qRgb(254, 0, 0));
  EXPECT_NE(keyedResample(almost, 1.0).pixel(0, 0) & RGB_MASK, 0u);
}

TEST(ScaledSkin, AtFractionalRatiosEveryPictureIsResampledWithoutRedFringe) {
  const Skin one = Skin::load(1.0);
  const Skin scaled = Skin::load(1.5);
  EXPECT_EQ(scaled.background.devicePixelRatio(), 1.5);
  EXPECT_EQ(logicalSizeOf(scaled.background), one.background.size());
  EXPECT_EQ(logicalSizeOf(scaled.stop), one.stop.size());
  EXPECT_EQ(logicalSizeOf(scaled.emblem), one.emblem.size());
  // No pixel that is nearly the key: either exactly red or clearly something else.
  for (const QImage* picture : {&scaled.background, &scaled.switchRaised, &scaled.dot, &scaled.scale}) {
    const QImage image = picture->convertToFormat(QImage::Format_RGB32);
    int tinted = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        const QRgb c = image.pixel(x, y);
        if (!isKey(c) && qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60) {
          ++tinted;
        }
      }
    }
    EXPECT_EQ(tinted, 0);
  }
}

// Trays ask for the icon in logical sizes; on a scaled screen they get the finer drawing.
TEST(ScaledSkin, TheProgramIconHasItsFinerPicturesForScaledScreens) {
  const QIcon icon = Skin::load().programIcon();
  for (const int size : {16, 22, 24, 32, 48}) {
    SCOPED_TRACE(size);
    const QImage fine =
        QImage(QStringLiteral(":/skin/icon%1@2x.png").arg(size)).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(fine.size(), QSize(2 * size, 2 * size));
    const QPixmap pixmap = icon.pixmap(QSize(size, size), 2.0);
    EXPECT_EQ(pixmap.devicePixelRatio(), 2.0);
    EXPECT_EQ(pixmap.toImage().convertToFormat(QImage::Format_ARGB32), fine);
  }
}

}  // namespace
