// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/bitmap_slider.h"

#include <QMouseEvent>
#include <QPainter>

#include "widgets/colour_key.h"

// Draws a slider from a stretched ruler picture and a thumb picture, and turns mouse input into
// positions. The arithmetic and the pressed state live in core_, while this widget feeds it sizes
// and events, repaints and emits signals. A drag emits beginChange, then changed for each move the
// core accepts, then stopChanged.
BitmapSlider::BitmapSlider(QWidget* parent) : QWidget(parent) {}

void BitmapSlider::setImageRuler(const QImage& ruler) {
  ruler_ = ruler;
  // Drops the keyed copy of the previous ruler; paintEvent builds a new one when it first needs
  // it.
  keyedRuler_ = QImage();
  // The stretched ruler covers every pixel, so what lies beneath need not be painted first.
  setAttribute(Qt::WA_OpaquePaintEvent, !ruler_.isNull());
  update();
}

void BitmapSlider::setImageThumb(const QImage& thumb) {
  syncSize();
  thumb_ = thumb;
  frames_ = cutThumbFrames(thumb);
  // The core works in widget coordinates, so it takes the logical size: a 40-pixel-wide frame at a
  // device pixel ratio of 2 counts as 20.
  core_.setFrameSize(frames_.normal.deviceIndependentSize().toSize());
  update();
}

void BitmapSlider::setPosition(std::int32_t position) {
  syncSize();
  if (core_.setPosition(position)) {
    update();
  }
}

// Emits changed even when the position stays the same, unlike setPosition, which emits nothing
// itself.
void BitmapSlider::setPositionByUser(std::int32_t position) {
  setPosition(position);
  Q_EMIT changed();
}

void BitmapSlider::setMaximum(std::int32_t maximum) {
  syncSize();
  if (core_.setMaximum(maximum)) {
    update();
  }
}

void BitmapSlider::paintEvent(QPaintEvent*) {
  syncSize();
  QPainter painter(this);
  if (!ruler_.isNull()) {
    if (colour_key::drawnAsAlpha(this)) {
      if (keyedRuler_.isNull()) {
        keyedRuler_ = colour_key::keyAsAlpha(ruler_);
      }
      painter.drawImage(rect(), keyedRuler_);
    } else {
      painter.drawImage(rect(), ruler_);
    }
  }
  const QImage& frame = core_.pressed() ? frames_.pressed : frames_.normal;
  if (!frame.isNull()) {
    painter.drawImage(QPoint(core_.thumbLeft(), core_.thumbTop()), frame);
  }
}

// Qt delivers no resize to a widget that has never been shown, so the arithmetic takes the
// widget's current size before it is used.
void BitmapSlider::syncSize() {
  if (core_.size() != size()) {
    core_.setSize(size());
  }
}

void BitmapSlider::resizeEvent(QResizeEvent* event) {
  syncSize();
  QWidget::resizeEvent(event);
}

void BitmapSlider::mousePressEvent(QMouseEvent*) {
  syncSize();
  core_.press();
  Q_EMIT beginChange();
  update();
}

void BitmapSlider::mouseMoveEvent(QMouseEvent* event) {
  syncSize();
  const QPoint p = event->position().toPoint();
  // The core decides from the left button's state whether this move counts; a refused move neither
  // repaints nor signals.
  if (core_.move(p.x(), p.y(), event->buttons().testFlag(Qt::LeftButton))) {
    update();
    Q_EMIT changed();
  }
}

void BitmapSlider::mouseReleaseEvent(QMouseEvent*) {
  core_.release();
  update();
  Q_EMIT stopChanged();
}
