// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QRect>
#include <QWidget>

#include "playback/video_surface.h"

// The media device's own control `Player`. It is never visible; in audio mode the picture of a
// file that has one is sent here, so it is not seen: its visible area is empty, and the device
// draws no frames for it.
class PlayerControl : public QWidget, public VideoSurface {
  Q_OBJECT

 public:
  explicit PlayerControl(QWidget* parent = nullptr) : QWidget(parent) {}

  void showVideoFrame(const QImage&, const QRect&) override {}
  void clearVideoFrame() override {}
  QRect visibleArea() const override { return {}; }
};
