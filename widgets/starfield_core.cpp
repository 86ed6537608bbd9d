// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/starfield_core.h"

#include <algorithm>

// Moves a set of stars and draws them into one reused picture. Changing the seed, count or size
// places all stars again from a single shared generator, so the order of those calls affects a
// replayed field. The constructor places none: its stars keep their default values until the first
// such call.
StarfieldCore::StarfieldCore(std::uint32_t seed) : rng_(seed), stars_(kDefaultStars) {}

void StarfieldCore::setSeed(std::uint32_t seed) {
  rng_.seed(seed);
  seedAll();
}

void StarfieldCore::setStars(int count) {
  stars_.assign(static_cast<std::size_t>(std::max(0, count)), Star{});
  seedAll();
}

void StarfieldCore::setSize(QSize size) {
  if (size == size_) {
    return;
  }
  size_ = size;
  seedAll();
}

int StarfieldCore::random(int n) {
  if (n <= 0) {
    return 0;
  }
  return std::uniform_int_distribution<int>(0, n - 1)(rng_);
}

void StarfieldCore::seedAll() {
  for (Star& star : stars_) {
    seedStar(star);
  }
}

void StarfieldCore::seedStar(Star& star) {
  // Seeded stars start to the right of the area and fly in one by one.
  star.x = random(size_.width() / 2) + size_.width();
  // The order of these draws is part of what a seed replays.
  star.y = random(size_.height());
  star.speed = random(maxSpeed_) + 1;
  star.grey = random(kGreySpread) + kGreyBase;
}

void StarfieldCore::restartStar(Star& star) {
  star.x = size_.width();
  star.y = random(size_.height());
  star.speed = random(maxSpeed_) + 1;
  star.grey = random(kGreySpread) + kGreyBase;
}

void StarfieldCore::makeFrame() {
  const int width = size_.width();
  const int height = size_.height();
  if (width <= 0 || height <= 0) {
    frame_ = QImage();
  } else if (frame_.size() != size_) {
    frame_ = QImage(size_, QImage::Format_RGB32);
  }
  // A new QImage has uninitialised pixels and a kept one still shows the previous stars.
  if (!frame_.isNull()) {
    frame_.fill(qRgb(0, 0, 0));
  }
  // bits() once: scanLine() per star would check for sharing every time.
  uchar* const bits = frame_.isNull() ? nullptr : frame_.bits();
  const qsizetype stride = frame_.bytesPerLine();
  for (Star& star : stars_) {
    // Stars still waiting right of the area are only moved. Rows need no lower check, as random()
    // is never negative.
    if (bits != nullptr && star.x >= 0 && star.x < width && star.y < height) {
      reinterpret_cast<QRgb*>(bits + star.y * stride)[star.x] = qRgb(star.grey, star.grey, star.grey);
    }
    // A star at x 3 with speed 5 reaches -2 and restarts at x = width, so the next frame moves it
    // without drawing it.
    star.x -= star.speed;
    if (star.x < 0) {
      restartStar(star);
    }
  }
}
