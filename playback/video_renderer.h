// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <mpv/render.h>

#include <QImage>
#include <QSize>

// libmpv's software renderer, one frame at a time. UI thread (the render context's thread).
//
// Both calls pass MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME = 0: by default the render call sleeps
// until the frame is due, which would stall the user-interface thread for tens of milliseconds.

// The pictures larger than this per side are not rendered (a bogus rectangle must not allocate
// gigabytes).
inline constexpr int kMaxRenderSide = 8192;

// The current frame scaled to `size`, opaque (Format_RGB32); a null image when it could not be
// rendered or the size is empty or too large.
QImage renderVideoFrame(mpv_render_context* context, QSize size);

// Takes the current frame unseen: libmpv waits for each frame to be taken, and with nowhere to
// show it playing would stall.
void skipVideoFrame(mpv_render_context* context);
