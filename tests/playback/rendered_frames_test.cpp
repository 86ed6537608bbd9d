// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>

#include "playback/video_renderer.h"

namespace {

const uchar* pixelsOf(const QImage& frame) {
  return frame.constBits();
}

// Writes the frame's pixels where they lie, as the renderer does (a QImage's own writers would
// copy a picture that the pool shares).
void renderInPlace(const QImage& frame, QRgb colour) {
  auto* pixels = const_cast<uchar*>(frame.constBits());
  for (int y = 0; y < frame.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(pixels + y * frame.bytesPerLine());
    std::fill(row, row + frame.width(), colour);
  }
}

// Frame after frame the same pixels are written again, as long as nobody holds them: a fresh
// buffer per frame made the kernel fault in every page of it, 25 times a second.
TEST(RenderedFrames, APictureNobodyHoldsIsWrittenAgain) {
  RenderedFrames frames;
  const QSize size(1280, 720);
  const uchar* first = nullptr;
  {
    QImage shown = frames.take(size);
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown.size(), size);
    EXPECT_EQ(shown.format(), QImage::Format_RGB32);
    EXPECT_EQ(reinterpret_cast<quintptr>(pixelsOf(shown)) % 64, 0u) << "libmpv wants SIMD alignment";
    EXPECT_EQ(shown.bytesPerLine() % 64, 0);
    first = pixelsOf(shown);
  }
  EXPECT_EQ(pixelsOf(frames.take(size)), first);
  EXPECT_EQ(pixelsOf(frames.take(size)), first);
}

// The display holds the frame it shows until the next one replaces it, and a caller may keep
// frames for good: neither ever changes under its holder.
TEST(RenderedFrames, AHeldPictureIsNeverWrittenAgain) {
  RenderedFrames frames;
  const QSize size(160, 120);
  QImage shown = frames.take(size);
  renderInPlace(shown, qRgb(0, 255, 0));
  const QImage kept = shown.copy();
  QImage next = frames.take(size);
  EXPECT_NE(pixelsOf(next), pixelsOf(shown));
  renderInPlace(next, qRgb(0, 0, 255));
  // The display moves on to the next frame; the one before is free again.
  shown = next;
  QImage third = frames.take(size);
  EXPECT_NE(pixelsOf(third), pixelsOf(shown)) << "the frame on show was handed out to be written";
  // Both slots held (the display and a keeper): a new buffer, the kept one left alone.
  const QImage keeper = third;
  QImage fourth = frames.take(size);
  EXPECT_NE(pixelsOf(fourth), pixelsOf(shown));
  EXPECT_NE(pixelsOf(fourth), pixelsOf(keeper));
  renderInPlace(fourth, qRgb(255, 0, 0));
  EXPECT_EQ(shown.pixel(0, 0), qRgb(0, 0, 255));
  EXPECT_EQ(kept.pixel(0, 0), qRgb(0, 255, 0));
  // Another size is a picture of its own.
  EXPECT_EQ(frames.take(QSize(320, 240)).size(), QSize(320, 240));
}

}  // namespace
