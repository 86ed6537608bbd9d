// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <mpv/render.h>

#include <QImage>
#include <QSize>
#include <array>

// libmpv's software renderer, one frame at a time. UI thread (the render context's thread).
//
// Both calls pass MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME = 0: by default the render call sleeps
// until the frame is due, which would stall the user-interface thread for tens of milliseconds.

// The pictures larger than this per side are not rendered (a bogus rectangle must not allocate
// gigabytes).
inline constexpr int kMaxRenderSide = 8192;

// The pixels the frames are rendered into, kept from one frame to the next: a fresh buffer per
// frame costs the kernel a page fault for every 4 KiB written (900 for a 1280 x 720 frame, 25 or
// more times a second). A frame is written again only once nobody else holds it, so a frame the
// display still shows, or one kept by a caller, never changes under its holder.
class RenderedFrames {
 public:
  // A frame of `size` that no one else holds, its pixels undefined; null when out of memory.
  QImage take(QSize size);

 private:
  std::array<QImage, 2> frames_;
  std::size_t next_ = 0;
};

// The current frame scaled to `size`, opaque (Format_RGB32), rendered into one of `frames`; a
// null image when it could not be rendered or the size is empty or too large.
QImage renderVideoFrame(mpv_render_context* context, QSize size, RenderedFrames& frames);

// Takes the current frame unseen: libmpv waits for each frame to be taken, and with nowhere to
// show it playing would stall.
void skipVideoFrame(mpv_render_context* context);

// Has libmpv's renderer take its changed options at once: it reads them only when the size it
// draws changes (or later, once its video thread has passed the change on), so the current frame
// is drawn into a throwaway picture of 1 x 1.
void reloadRenderOptions(mpv_render_context* context);
