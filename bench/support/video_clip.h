// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include "playback/video_surface.h"

// An H.264 video with an AAC tone (ffmpeg's test picture), as a user's clip would be, with
// x264's usual keyframe distance (10 s at 25 frames a second): written to `dir`; an empty string
// when ffmpeg cannot make it.
QString writeVideoClip(const QString& dir, const QString& name, int seconds, QSize size = QSize(320, 240));

// The display panel's part for the benchmarks: it keeps the newest frame, and shows as much of a
// picture as the panel's 160 x 120 client area does.
class KeptFrame : public VideoSurface {
 public:
  void showVideoFrame(const QImage& frame, const QRect&) override { frame_ = frame; }
  void clearVideoFrame() override { frame_ = QImage(); }
  QRect visibleArea() const override { return {0, 0, 160, 120}; }
  bool shows() const { return !frame_.isNull(); }

 private:
  QImage frame_;
};
