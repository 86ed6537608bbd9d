// SPDX-License-Identifier: GPL-3.0-or-later
// The program icon at the sizes menus and file managers show: the emblem's bird on a rounded
// white tile with a green rim. Unlike the pixel-art sizes these are smooth: every pixel is the
// average of a grid of samples, and the tile's edge is anti-aliased into the alpha channel.
#include "pictures.h"

#include <algorithm>
#include <cmath>

namespace skin_painter {

namespace {

// Proportions of the icon's side.
constexpr double kMargin = 1.0 / 32;  // transparent border around the tile
constexpr double kRadius = 0.18;      // corner radius of the tile
constexpr double kRim = 1.0 / 40;     // width of the green rim
constexpr double kFigure = 0.80;      // the figure's width on the tile

// The box of the emblem that holds ink, in the emblem's own pixels.
constexpr double kInkLeft = kEmblemInkLeft;
constexpr double kInkRight = kEmblemInkRight + 1;  // the far edge of the last inked pixel
constexpr double kInkTop = kEmblemInkTop;
constexpr double kInkBottom = kEmblemInkBottom + 1;

// Samples per device pixel along each axis.
constexpr int kSamples = 4;

constexpr Colour kRimGreen{0, 128, 0};
constexpr Colour kRimLight{70, 170, 60};

// Signed distance from (x, y) to a square of half-side `half` centred at (c, c) with corners
// rounded by `radius`; negative inside.
double roundedSquareDistance(double x, double y, double c, double half, double radius) {
  const double qx = std::abs(x - c) - (half - radius);
  const double qy = std::abs(y - c) - (half - radius);
  return std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) - radius;
}

}  // namespace

QImage paintLargeIcon(int size, int scale) {
  const int side = size * scale;
  const double centre = side / 2.0;
  const double half = side * (0.5 - kMargin);
  const double radius = side * kRadius;
  const double rim = std::max(1.0, side * kRim);
  // Emblem pixels per device pixel, so the figure's ink box spans kFigure of the icon.
  const double step = (kInkRight - kInkLeft) / (side * kFigure);
  const double inkCentreU = (kInkLeft + kInkRight) / 2;
  const double inkCentreV = (kInkTop + kInkBottom) / 2;
  // The emblem's feather texture is drawn per emblem pixel; at the icon's resolution its own
  // scale 1 is the closest.
  constexpr int kEmblemScale = 1;

  QImage icon(side, side, QImage::Format_ARGB32);
  for (int dy = 0; dy < side; ++dy) {
    for (int dx = 0; dx < side; ++dx) {
      double r = 0;
      double g = 0;
      double b = 0;
      double covered = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          const double x = dx + (sx + 0.5) / kSamples;
          const double y = dy + (sy + 0.5) / kSamples;
          const double d = roundedSquareDistance(x, y, centre, half, radius);
          if (d > 0) {
            continue;
          }
          Colour c;
          if (d > -rim) {
            // The rim is lit from the top left, as the emblem's bird is.
            c = mix(kRimLight, kRimGreen, (x + y) / (2.0 * side));
          } else {
            c = emblemAt(inkCentreU + (x - centre) * step, inkCentreV + (y - centre) * step, kEmblemScale);
          }
          r += c.r;
          g += c.g;
          b += c.b;
          covered += 1;
        }
      }
      if (covered == 0) {
        icon.setPixel(dx, dy, qRgba(0, 0, 0, 0));
        continue;
      }
      const auto channel = [](double value) {
        return static_cast<int>(std::lround(std::clamp(value, 0.0, 255.0)));
      };
      const int alpha = channel(255.0 * covered / (kSamples * kSamples));
      icon.setPixel(dx, dy, qRgba(channel(r / covered), channel(g / covered), channel(b / covered), alpha));
    }
  }
  return icon;
}

}  // namespace skin_painter
