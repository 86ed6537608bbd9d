// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/video_renderer.h"

#include <array>
#include <cstdlib>

namespace {

// libmpv's software renderer wants rows and the buffer aligned for SIMD.
constexpr qsizetype kRenderAlignment = 64;

// Draws the current frame, `size` in Format_RGB32, into `pixels` with rows `stride` bytes apart;
// libmpv's result.
int renderInto(mpv_render_context* context, QSize size, uchar* pixels, qsizetype stride) {
  int sizeParam[2] = {size.width(), size.height()};
  size_t strideParam = size_t(stride);
  int noWait = 0;
  // "bgr0" is QImage::Format_RGB32's byte order on little-endian machines.
  static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "the pixel format below assumes little-endian");
  char format[] = "bgr0";
  mpv_render_param params[] = {
      {MPV_RENDER_PARAM_SW_SIZE, sizeParam},
      {MPV_RENDER_PARAM_SW_FORMAT, format},
      {MPV_RENDER_PARAM_SW_STRIDE, &strideParam},
      {MPV_RENDER_PARAM_SW_POINTER, pixels},
      {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &noWait},
      {MPV_RENDER_PARAM_INVALID, nullptr},
  };
  return mpv_render_context_render(context, params);
}

}  // namespace

void skipVideoFrame(mpv_render_context* context) {
  int skip = 1;
  int noWait = 0;
  mpv_render_param params[] = {
      {MPV_RENDER_PARAM_SKIP_RENDERING, &skip},
      {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &noWait},
      {MPV_RENDER_PARAM_INVALID, nullptr},
  };
  mpv_render_context_render(context, params);
}

void reloadRenderOptions(mpv_render_context* context) {
  // A whole aligned row and one more: a converter may write a vector's width past the last pixel.
  alignas(kRenderAlignment) std::array<uchar, 2 * kRenderAlignment> pixels{};
  renderInto(context, QSize(1, 1), pixels.data(), kRenderAlignment);
}

QImage RenderedFrames::take(QSize size) {
  for (QImage& frame : frames_) {
    if (frame.size() == size && frame.isDetached()) {
      return frame;
    }
  }
  const qsizetype stride =
      (qsizetype(size.width()) * 4 + kRenderAlignment - 1) / kRenderAlignment * kRenderAlignment;
  auto* pixels = static_cast<uchar*>(std::aligned_alloc(kRenderAlignment, size_t(stride * size.height())));
  if (pixels == nullptr) {
    return {};
  }
  // The slot taken turn about: the frame it held lives on with whoever holds it.
  QImage& slot = frames_[next_];
  next_ = (next_ + 1) % frames_.size();
  slot = QImage(pixels, size.width(), size.height(), stride, QImage::Format_RGB32, &std::free, pixels);
  return slot;
}

QImage renderVideoFrame(mpv_render_context* context, QSize target, RenderedFrames& frames) {
  if (target.width() <= 0 || target.height() <= 0 || target.width() > kMaxRenderSide ||
      target.height() > kMaxRenderSide) {
    return {};
  }
  QImage frame = frames.take(target);
  if (frame.isNull()) {
    return {};
  }
  // Written in place: bits() would copy, as the pool's slot shares this image.
  auto* pixels = const_cast<uchar*>(frame.constBits());
  if (renderInto(context, target, pixels, frame.bytesPerLine()) < 0) {
    return {};
  }
  // The fourth byte is left undefined by libmpv; Format_RGB32 wants it opaque.
  for (int y = 0; y < target.height(); ++y) {
    auto* row = reinterpret_cast<quint32*>(pixels + y * frame.bytesPerLine());
    for (int x = 0; x < target.width(); ++x) {
      row[x] |= 0xFF000000u;
    }
  }
  return frame;
}
