// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/display_panel.h"

#include <QPainter>
#include <QTimer>

#include "ui/skin_form.h"
#include "widgets/direct_frame.h"

namespace {
// How long the frames must pause (the video paused, stopped or ended) before the newest one is
// painted through Qt as well, so an expose keeps showing it.
constexpr int kFramesPausedMs = 150;
}  // namespace

// Each new frame at the same place goes straight to the window (DirectFrame) where nothing
// covers the view; a frame at a new place, or where that cannot be done, is repainted as usual.
class DisplayPanel::VideoView : public QWidget {
 public:
  explicit VideoView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setProperty(SkinForm::kOpaqueToShape, true);
    framesPaused_.setSingleShot(true);
    framesPaused_.setInterval(kFramesPausedMs);
    QObject::connect(&framesPaused_, &QTimer::timeout, this, [this] { update(target_); });
  }

  void setFrame(const QImage& frame, const QRect& target) {
    const bool samePlace = target == target_ && !frame_.isNull() && isVisible();
    const QRect dirty = target_.united(target);
    frame_ = frame;
    target_ = target;
    if (samePlace && frame.size() == target.size() && putVisiblePart()) {
      framesPaused_.start();
      return;
    }
    update(dirty);
  }

  void clear() {
    framesPaused_.stop();
    frame_ = QImage();
  }

  const QImage& frame() const { return frame_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.drawImage(target_, frame_);
  }

 private:
  // The frame's part inside the view goes straight to the window: all of it, or, for a picture
  // larger than the panel shown at its own size, the part the panel cuts out (else each frame of
  // such a picture would be repainted through Qt, with everything beneath it).
  bool putVisiblePart() {
    const QRect visible = target_.intersected(rect());
    if (visible.isEmpty()) {
      return false;
    }
    if (visible == target_) {
      return direct_.put(frame_, target_.topLeft());
    }
    const QPoint from = visible.topLeft() - target_.topLeft();
    const QImage part(frame_.constScanLine(from.y()) + qsizetype(from.x()) * 4, visible.width(),
                      visible.height(), frame_.bytesPerLine(), frame_.format());
    return direct_.put(part, visible.topLeft());
  }

  QImage frame_;
  QRect target_;
  DirectFrame direct_{this};
  QTimer framesPaused_;
};

DisplayPanel::DisplayPanel(QWidget* parent) : SkinPanel(parent), view_(new VideoView(this)) {
  view_->hide();
}

void DisplayPanel::showVideoFrame(const QImage& frame, const QRect& target) {
  view_->setGeometry(rect());
  view_->setFrame(frame, target);
  if (!view_->isVisible()) {
    view_->show();
  }
  view_->raise();
}

void DisplayPanel::clearVideoFrame() {
  view_->hide();
  view_->clear();
}

bool DisplayPanel::showsVideo() const {
  return !view_->isHidden();
}
