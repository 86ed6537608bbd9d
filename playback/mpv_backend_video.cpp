// SPDX-License-Identifier: GPL-3.0-or-later
// The picture: where it goes, and each new frame rendered there.
#include "playback/mpv_backend.h"
#include "playback/mpv_properties.h"
#include "playback/video_renderer.h"
#include "playback/video_surface.h"

namespace prop = mpv_property;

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

QRect MpvBackend::drawnRect() const {
  if (!file_.loaded || !file_.hasVideo || file_.surface == nullptr) {
    return {};
  }
  const QRect area = file_.surface->visibleArea();
  if (area.isEmpty()) {
    return {};
  }
  const QRect target = targetRect();
  const QRect seen = target & area;
  // A picture at its own size whose top-left corner is seen is drawn only as far as it is seen:
  // libmpv converts those pixels alone (a large video shown in a small panel costs what the
  // panel shows). A few pixels more on the right and at the bottom: the colour of the last ones
  // seen is interpolated from their neighbours, which must be there for them to come out as in
  // the whole picture. Stretched pixels are drawn whole, as are pictures scaled to their target.
  if (file_.squarePixels && target.size() == file_.pictureSize && !seen.isEmpty() &&
      seen.topLeft() == target.topLeft()) {
    return QRect(seen.topLeft(), (seen.size() + QSize(kPieceEdge, kPieceEdge)).boundedTo(target.size()));
  }
  return target;
}

void MpvBackend::setDrawnAtOwnSize(bool ownSize) {
  if (engine_->drawsAtOwnSize == ownSize) {
    return;
  }
  // libmpv places a picture (and cuts it) only where it keeps its aspect; otherwise it stretches
  // the whole picture over the size drawn.
  mpv_set_property_string(mpv(), prop::kKeepAspect, ownSize ? "yes" : "no");
  mpv_set_property_string(mpv(), prop::kVideoUnscaled, ownSize ? "yes" : "no");
  engine_->drawsAtOwnSize = ownSize;
  reloadRenderOptions(renderContext());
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
  // A frame with nowhere to go (a file still loading, or one being unloaded) or going where it is
  // not seen is skipped: libmpv keeps it as the current frame, which a later render draws.
  const QRect drawn = drawnRect();
  QImage frame;
  if (!drawn.isEmpty()) {
    // A piece of the target is drawn at the picture's own size; the whole target, scaled to it.
    setDrawnAtOwnSize(drawn.size() != targetRect().size());
    frame = renderVideoFrame(renderContext(), drawn.size(), renderedFrames_);
  }
  if (frame.isNull()) {
    skipVideoFrame(renderContext());
    return;
  }
  file_.surface->showVideoFrame(frame, drawn);
}
