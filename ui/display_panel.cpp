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
    // Of a picture larger than the panel (shown at its own size), the part the panel shows.
    if (samePlace && frame.size() == target.size() && direct_.put(frame, target.topLeft())) {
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

void DisplayPanel::showEvent(QShowEvent* event) {
  SkinPanel::showEvent(event);
  Q_EMIT shownAgain();
}

bool DisplayPanel::showsVideo() const {
  return !view_->isHidden();
}
