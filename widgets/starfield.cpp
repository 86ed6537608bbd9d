// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/starfield.h"

#include <QPainter>

#include <algorithm>

Starfield::Starfield(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  timer_.setTimerType(Qt::PreciseTimer);
  timer_.setInterval(kDefaultDelayMs);
  connect(&timer_, &QTimer::timeout, this, &Starfield::makeFrame);
  core_.setSize(size());
}

void Starfield::setStars(int count) {
  // A hidden widget gets its resize event only when shown; seed for the size it has now.
  core_.setSize(size());
  core_.setStars(count);
}

void Starfield::setDelay(int ms) {
  timer_.setInterval(std::max(1, ms));
}

void Starfield::setActive(bool on) {
  active_ = on;
  if (on) {
    if (!timer_.isActive()) {
      timer_.start();
    }
  } else {
    timer_.stop();
    heldSince_.reset();
    if (frameOnlyOnScreen_) {
      // The last frame went past the backing store: painted once more, an expose shows it too.
      frameOnlyOnScreen_ = false;
      framePending_ = true;
      update(rect());
    }
  }
}

void Starfield::setSeed(quint32 seed) {
  core_.setSize(size());
  core_.setSeed(seed);
}

void Starfield::makeFrame() {
  if (core_.size() != size()) {
    // A frame that finds the size changed only seeds the stars anew.
    core_.setSize(size());
    return;
  }
  core_.makeFrame();
  if (frameOnlyOnScreen_ && !DirectFrame::due(heldSince_)) {
    // The screen has not refreshed since the last frame went to it: this one would never be
    // seen. The next frame goes; a field that stops meanwhile paints its newest frame.
    return;
  }
  if (direct_.put(core_.frame())) {
    frameOnlyOnScreen_ = true;
    return;
  }
  framePending_ = true;
  // The frame covers the whole area: what lies beneath need not be painted first.
  setAttribute(Qt::WA_OpaquePaintEvent, !core_.frame().isNull());
  update(rect());
}

void Starfield::paintEvent(QPaintEvent*) {
  const bool show = active_ || framePending_;
  framePending_ = false;
  if (!active_) {
    // From the next paint on, whatever lies beneath shows again.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
  }
  if (!show || core_.frame().isNull()) {
    return;
  }
  QPainter painter(this);
  painter.drawImage(0, 0, core_.frame());
}

void Starfield::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  core_.setSize(size());
}
