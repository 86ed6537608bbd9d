// SPDX-License-Identifier: GPL-3.0-or-later
// The picture: where it goes, and each new frame rendered there.
#include "playback/mpv_backend.h"
#include "playback/video_renderer.h"
#include "playback/video_surface.h"

int MpvBackend::setVideoSurface(VideoSurface* surface) {
  if (!file_.loaded || !file_.hasVideo) {
    return kResultNoVideo;
  }
  if (surface != file_.surface) {
    clearSurface();
    file_.surface = surface;
  }
  renderFrame();
  return kResultOk;
}

int MpvBackend::setVideoRect(const QRect& rect) {
  if (!file_.loaded || !file_.hasVideo) {
    return kResultNoVideo;
  }
  if (file_.surface != nullptr && file_.rect != rect) {
    file_.surface->clearVideoFrame();
  }
  file_.rect = rect;
  renderFrame();
  return kResultOk;
}

QRect MpvBackend::targetRect() const {
  return file_.rect.value_or(QRect(QPoint(0, 0), file_.pictureSize));
}

void MpvBackend::clearSurface() {
  if (file_.surface != nullptr) {
    file_.surface->clearVideoFrame();
  }
}

void MpvBackend::renderFrame() {
  if (renderContext() == nullptr) {
    return;
  }
  // A frame with nowhere to go (a file still loading, or one being unloaded) is skipped: libmpv
  // keeps it as the current frame, which a later render draws.
  const QRect target = targetRect();
  const QImage frame = file_.loaded && file_.surface != nullptr && file_.hasVideo
                           ? renderVideoFrame(renderContext(), target.size(), renderedFrames_)
                           : QImage();
  if (frame.isNull()) {
    skipVideoFrame(renderContext());
    return;
  }
  file_.surface->showVideoFrame(frame, target);
}
