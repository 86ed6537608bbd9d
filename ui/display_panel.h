// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>

#include "playback/video_surface.h"
#include "widgets/skin_panel.h"

// The black video panel `Display`. The device's moving picture is shown in a view that lies
// above the panel's other children (the starfield and the logo), as a child window would.
class DisplayPanel : public SkinPanel, public VideoSurface {
  Q_OBJECT

 public:
  explicit DisplayPanel(QWidget* parent = nullptr);

  void showVideoFrame(const QImage& frame, const QRect& target) override;
  void clearVideoFrame() override;
  // Nothing while the window is hidden (in the tray, or not yet shown): no frame is drawn for it.
  QRect visibleArea() const override { return isVisible() ? rect() : QRect(); }
  bool showsVideo() const;

 Q_SIGNALS:
  // The panel came into view; the frames it missed meanwhile were never drawn.
  void shownAgain();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  class VideoView;
  VideoView* view_;
};
