// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QRect>
#include <QString>

#include "playback/video_surface.h"

// A 320x240 H.264 video with an AAC tone (ffmpeg's test picture), as a user's clip would be:
// written to `dir` once per name; an empty string when ffmpeg cannot make it.
QString writeVideoClip(const QString& dir, const QString& name, int seconds);

// The display panel's part for the benchmarks: it keeps the newest frame.
class KeptFrame : public VideoSurface {
 public:
  void showVideoFrame(const QImage& frame, const QRect&) override { frame_ = frame; }
  void clearVideoFrame() override { frame_ = QImage(); }
  bool shows() const { return !frame_.isNull(); }

 private:
  QImage frame_;
};
