// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QRect>

// A control that can show the media device's moving picture: the device hands it each new frame,
// already scaled to the target rectangle (in the control's own coordinates), or the part of it
// the control shows. UI thread only.
class VideoSurface {
 public:
  virtual ~VideoSurface() = default;
  // Shows `frame` at `target`; the control keeps the image until the next frame or clear.
  virtual void showVideoFrame(const QImage& frame, const QRect& target) = 0;
  // Removes the picture (the device closed, or the picture moved to another surface).
  virtual void clearVideoFrame() = 0;
  // Where a picture can be seen, in the control's own coordinates: a frame is drawn only as far
  // as it shows there, and not at all for a control whose area is empty.
  virtual QRect visibleArea() const = 0;
};
