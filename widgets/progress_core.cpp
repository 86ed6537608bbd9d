// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/progress_core.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "widgets/progress_caption.h"

// Turns a position in a range into a percentage and a block-wise fill width, and keeps a picture
// of the bar in step with its settings. The setters store a changed value and lead to redraw();
// position and maximum pass through updateFill() first, which stops there when the fill stays the
// same. redraw() paints the blocks, then adds caption and frames in an order that depends on the
// device pixel ratio.
int progressPercent(std::int32_t position, std::int32_t minimum, std::int32_t maximum) {
  if (maximum == minimum) {
    return 0;
  }
  // Both ends are widened before subtracting, as they may lie further apart than 32 bits can hold.
  // Truncation makes -1 in 0…200 give 0, not -1.
  const std::int64_t percent = (std::int64_t{position} - minimum) * 100 / (std::int64_t{maximum} - minimum);
  return static_cast<int>(
      std::clamp<std::int64_t>(percent, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Heights below 2 give 0, so callers must test the result before dividing by it.
int progressBlockWidth(int height) {
  return std::max(0, 2 * height / 3);
}

// On a bar of 102 × 17 (inside 100, blocks of 11) with the range 0…100, position 49 covers 4
// blocks and 5 pixels: 11 < 10 fails and the fill is 44. Position 50 leaves 6 pixels: 11 < 12
// holds and the fill is 55.
int progressFillWidth(QSize size, std::int32_t position, std::int32_t minimum, std::int32_t maximum) {
  const std::int64_t inside = size.width() - 2;
  const int bw = progressBlockWidth(size.height());
  const std::int64_t range = std::int64_t{maximum} - minimum;
  const std::int64_t covered = std::int64_t{position} - minimum;
  if (bw == 0 || inside <= 0 || range <= 0 || covered <= 0) {
    return 0;
  }
  const std::int64_t raw = std::min(inside, inside * covered / range);
  const std::int64_t whole = raw / bw;
  // Less than a block's width only at the right end: with 100 inside and 9 whole blocks, 1 pixel
  // is left, and a raw width of 100 fills it. Doubling the remainder avoids rounding half of an
  // odd width.
  const std::int64_t room = std::min<std::int64_t>(bw, inside - whole * bw);
  if (room < 2 * (raw % bw)) {
    // The partly reached block shows once more than half of it is covered, narrowed to the room
    // left at the right end.
    return static_cast<int>(room < bw ? inside : (whole + 1) * bw);
  }
  return static_cast<int>(whole * bw);
}

ProgressCore::ProgressCore() = default;

bool ProgressCore::setSize(QSize size) {
  if (size == size_) {
    return false;
  }
  size_ = size;
  // Not left to updateFill(), which would skip the redraw when the new size gives the same fill.
  if (maximum_ != minimum_) {
    fill_ = progressFillWidth(size_, position_, minimum_, maximum_);
  }
  return redraw();
}

bool ProgressCore::setDevicePixelRatio(qreal ratio) {
  if (ratio <= 0.0 || ratio == devicePixelRatio_) {
    return false;
  }
  devicePixelRatio_ = ratio;
  return redraw();
}

bool ProgressCore::setPosition(std::int32_t position) {
  if (position == position_) {
    return false;
  }
  // The test above sees the unclamped value: at position 100 of 100, a write of 150 gets past it,
  // is clamped to 100 and ends in updateFill() without a redraw.
  position_ = std::max(minimum_, std::min(position, maximum_));
  return updateFill();
}

bool ProgressCore::setMaximum(std::int32_t maximum) {
  if (maximum == maximum_) {
    return false;
  }
  maximum_ = std::max(maximum, minimum_);
  position_ = std::min(position_, maximum_);
  return updateFill();
}

bool ProgressCore::setCaption(const QString& caption) {
  if (caption == caption_) {
    return false;
  }
  caption_ = caption;
  return redraw();
}

bool ProgressCore::setFont(const QFont& font) {
  if (font == font_) {
    return false;
  }
  font_ = font;
  // Otherwise drawText() would go on using the previous font's face.
  bitmapFace_.reset();
  return redraw();
}

bool ProgressCore::setTextColor(QColor color) {
  if (color == textColor_) {
    return false;
  }
  textColor_ = color;
  return redraw();
}

bool ProgressCore::setStartColor(QColor color) {
  if (color == startColor_) {
    return false;
  }
  startColor_ = color;
  return redraw();
}

bool ProgressCore::setEndColor(QColor color) {
  if (color == endColor_) {
    return false;
  }
  endColor_ = color;
  return redraw();
}

bool ProgressCore::setColor(QColor color) {
  if (color == color_) {
    return false;
  }
  color_ = color;
  return redraw();
}

bool ProgressCore::setGradientBlocks(bool on) {
  if (on == gradientBlocks_) {
    return false;
  }
  gradientBlocks_ = on;
  return redraw();
}

bool ProgressCore::setTextCentered(bool on) {
  if (on == textCentered_) {
    return false;
  }
  textCentered_ = on;
  return redraw();
}

bool ProgressCore::setBorderSingle(bool on) {
  if (on == borderSingle_) {
    return false;
  }
  borderSingle_ = on;
  return redraw();
}

bool ProgressCore::setCaptionDrawn(bool on) {
  if (on == captionDrawn_) {
    return false;
  }
  captionDrawn_ = on;
  return redraw();
}

bool ProgressCore::updateFill() {
  // With an empty range the fill keeps its last value.
  if (maximum_ == minimum_) {
    return false;
  }
  const int fill = progressFillWidth(size_, position_, minimum_, maximum_);
  // The new position is already stored, so false does not mean it was refused: moving from 50 to
  // 51 on a 102 × 17 bar keeps the fill at 55.
  if (fill == fill_) {
    return false;
  }
  fill_ = fill;
  return redraw();
}

bool ProgressCore::redraw() {
  // Without an area the changed setting is still kept, and shows once a size is set.
  if (size_.isEmpty()) {
    image_ = QImage();
    return false;
  }
  // A new image starts with undefined pixels. drawBlocks() leaves out the first and last rows,
  // which the outermost frame covers, so both have to run.
  if (image_.size() != size_) {
    image_ = QImage(size_, QImage::Format_RGB32);
  }
  drawBlocks();
  // At ratio 1 the frames go over the caption and hide whatever reaches into them. Otherwise the
  // frames must be in the picture before it is enlarged, and the caption follows at full
  // resolution.
  if (devicePixelRatio_ == 1.0) {
    if (captionDrawn_ && !caption_.isEmpty()) {
      drawText(image_);
    }
    drawBorder();
  } else {
    drawBorder();
    const QSize device(qRound(size_.width() * devicePixelRatio_), qRound(size_.height() * devicePixelRatio_));
    deviceImage_ = image_.scaled(device, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    // Lets a painter on this image take logical coordinates, which the caption is placed in.
    deviceImage_.setDevicePixelRatio(devicePixelRatio_);
    if (captionDrawn_ && !caption_.isEmpty()) {
      drawText(deviceImage_);
    }
  }
  ++redrawCount_;
  return true;
}

void ProgressCore::drawBlocks() {
  const int cw = size_.width();
  const int ch = size_.height();
  const int bw = progressBlockWidth(ch);
  // A fill kept from a larger size must not reach past the inside.
  const int fill = std::min(fill_, cw - 2);
  const QRgb background = color_.rgb();

  // Every inside row looks the same, so one row is built and copied.
  std::vector<QRgb> row(static_cast<std::size_t>(cw), background);
  if (fill > 0 && bw > 0) {
    const double r0 = startColor_.red();
    const double g0 = startColor_.green();
    const double b0 = startColor_.blue();
    // The gradient spans the current fill, not the whole bar, so block colours shift as it grows.
    // With the default colours and a fill of 55, green rises by 127 / 55 per column: column 11
    // gets 128 + 25.4, rounded to 153.
    const double dr = (endColor_.red() - r0) / fill;
    const double dg = (endColor_.green() - g0) / fill;
    const double db = (endColor_.blue() - b0) / fill;
    const bool plain = startColor_ == endColor_;
    const auto colourAt = [&](int column) {
      if (plain) {
        return startColor_.rgb();
      }
      return qRgb(static_cast<int>(std::nearbyint(r0 + dr * column)),
                  static_cast<int>(std::nearbyint(g0 + dg * column)),
                  static_cast<int>(std::nearbyint(b0 + db * column)));
    };
    QRgb blockColour = background;
    for (int x = 1; x <= fill; ++x) {
      const int column = x - 1;  // counted from the fill's left end
      if (x % bw == 0) {
        continue;  // the gap column after a whole block keeps the background colour
      }
      if (gradientBlocks_) {
        row[static_cast<std::size_t>(x)] = colourAt(column);
      } else {
        if (column % bw == 0) {
          blockColour = colourAt(column);
        }
        row[static_cast<std::size_t>(x)] = blockColour;
      }
    }
  }
  const std::size_t rowBytes = row.size() * sizeof(QRgb);
  for (int y = 1; y < ch - 1; ++y) {
    std::memcpy(image_.scanLine(y), row.data(), rowBytes);
  }
}

void ProgressCore::drawText(QImage& target) {
  // Where the frames are already drawn (the picture at the device resolution), the caption stays
  // inside them, as it does when the frames are drawn over it.
  const int clipInset = &target == &image_ ? 0 : (borderSingle_ ? 3 : 1);
  if (!bitmapFace_) {
    bitmapFace_ = bitmapFaceOf(font_);
  }
  drawProgressCaption(target, size_, fill_,
                      ProgressCaption{.text = caption_,
                                      .font = font_,
                                      .face = *bitmapFace_,
                                      .color = textColor_,
                                      .centred = textCentered_},
                      clipInset);
}

void ProgressCore::drawBorder() {
  const auto frame = [this](int inset, QRgb topLeft, QRgb bottomRight) {
    const int left = inset;
    const int top = inset;
    const int right = size_.width() - 1 - inset;
    const int bottom = size_.height() - 1 - inset;
    // A bar too small for this inset goes without the frame: at a width of 4, inset 2 gives left 2
    // and right 1.
    if (right < left || bottom < top) {
      return;
    }
    // Top and left first; bottom and right own the two corners they share with them.
    auto* topLine = reinterpret_cast<QRgb*>(image_.scanLine(top));
    std::fill(topLine + left, topLine + right + 1, topLeft);
    for (int y = top; y <= bottom; ++y) {
      auto* line = reinterpret_cast<QRgb*>(image_.scanLine(y));
      line[left] = topLeft;
      line[right] = bottomRight;
    }
    auto* bottomLine = reinterpret_cast<QRgb*>(image_.scanLine(bottom));
    std::fill(bottomLine + left, bottomLine + right + 1, bottomRight);
  };
  // These three insets are what the clip of 3 in drawText() stands for; the two have to change
  // together.
  if (borderSingle_) {
    frame(0, kBtnFace, kBtnFace);
    frame(1, kBtnShadow, kBtnHighlight);
    frame(2, k3DDkShadow, kBtnFace);
  } else {
    frame(0, color_.rgb(), color_.rgb());
  }
}
