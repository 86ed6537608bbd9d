// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/slider_core.h"

#include <algorithm>
#include <cmath>

double roundHalfEven(double value) {
  const double down = std::floor(value);
  const double rest = value - down;
  if (rest > 0.5) {
    return down + 1.0;
  }
  if (rest < 0.5) {
    return down;
  }
  return std::fmod(down, 2.0) == 0.0 ? down : down + 1.0;
}

ThumbFrames cutThumbFrames(const QImage& thumb) {
  // The frames are cut in logical pixels, so a picture for a scaled screen splits where its
  // logical design does; each frame keeps the picture's device pixel ratio.
  const qreal ratio = thumb.devicePixelRatio();
  const QSize logical = thumb.deviceIndependentSize().toSize();
  const int fw = logical.width() / 2;
  const int fh = logical.height();
  if (fw <= 0 || fh <= 0) {
    return {};
  }
  const int dfw = qRound(fw * ratio);
  const int dfh = thumb.height();
  const QImage opaque = thumb.convertToFormat(QImage::Format_RGB32);
  ThumbFrames frames;
  frames.normal = opaque.copy(0, 0, dfw, dfh);
  frames.pressed = opaque.copy(dfw, 0, thumb.width() - dfw, dfh)
                       .scaled(dfw, dfh, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  frames.normal.setDevicePixelRatio(ratio);
  frames.pressed.setDevicePixelRatio(ratio);
  return frames;
}

void SliderCore::setSize(QSize size) {
  size_ = size;
  recomputeScale();
}

void SliderCore::setFrameSize(QSize frame) {
  frame_ = frame;
  recomputeScale();
}

void SliderCore::recomputeScale() {
  const int room = size_.width() - frame_.width();
  scale_ = (maximum_ > 0 && room > 0) ? static_cast<double>(room) / maximum_ : 0.0;
}

bool SliderCore::setPosition(std::int32_t position) {
  const int thumbBefore = thumbLeft();
  position_ = std::clamp(position, std::int32_t{0}, maximum_);
  if (pressed_) {
    return false;
  }
  recomputeScale();
  // The position timer writes 100 times a second; most writes leave the thumb on its pixel.
  return thumbLeft() != thumbBefore;
}

bool SliderCore::setMaximum(std::int32_t maximum) {
  const int thumbBefore = thumbLeft();
  maximum_ = std::max(maximum, std::int32_t{0});
  position_ = std::min(position_, maximum_);
  recomputeScale();
  setPosition(position_);
  return !pressed_ && thumbLeft() != thumbBefore;
}

int SliderCore::thumbLeft() const {
  return static_cast<int>(roundHalfEven(position_ * scale_));
}

int SliderCore::thumbTop() const {
  const int fh = frame_.height();
  return fh > size_.height() ? 0 : (size_.height() - fh) / 2;
}

void SliderCore::press() {
  pressed_ = true;
}

bool SliderCore::move(int x, int y, bool leftDown) {
  if (!pressed_ || !leftDown) {
    return false;
  }
  if (!tracking_ && (y < 0 || y > frame_.height())) {
    return false;
  }
  const int d = x - frame_.width() / 2;
  if (d <= 0) {
    return false;
  }
  tracking_ = true;
  if (scale_ <= 0.0) {
    // No range to scale into: every drag gives the start of the range.
    position_ = 0;
  } else {
    // Compared before converting: d / s can exceed the 32-bit range for a large maximum.
    const double value = roundHalfEven(d / scale_);
    position_ = value >= maximum_ ? maximum_ : static_cast<std::int32_t>(value);
  }
  return true;
}

void SliderCore::release() {
  pressed_ = false;
  tracking_ = false;
}
