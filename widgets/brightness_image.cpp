// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/brightness_image.h"

#include <QPainter>

#include "widgets/brightness_core.h"
#include "widgets/picture_fit.h"

// Holds one source picture and shows a rendering of it. The setters record their value and go
// through render(), which makes the displayed picture anew, schedules a repaint and then signals;
// paintEvent() only draws that result. setAutoSize() touches the widget's size alone and needs no
// rendering. A setter called from a displayedPictureChanged() listener still stores its value, but
// the rendering in progress does not take it up.
BrightnessImage::BrightnessImage(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void BrightnessImage::setPicture(const QImage& picture) {
  // Converted once, so each rendering of the fade skips the conversion.
  source_ = picture.isNull() ? QImage() : picture.convertToFormat(QImage::Format_RGB888);
  // Resized before rendering, so a displayedPictureChanged() listener already finds the widget at
  // the new picture's size.
  if (autoSize_ && !source_.isNull()) {
    resize(logicalSizeOf(source_));
  }
  render();
}

void BrightnessImage::setAutoSize(bool on) {
  autoSize_ = on;
  if (autoSize_ && !source_.isNull()) {
    resize(logicalSizeOf(source_));
  }
}

void BrightnessImage::setBrightness(quint8 brightness) {
  brightness_ = brightness;
  render();
}

void BrightnessImage::setInverted(bool on) {
  if (on == inverted_) {
    return;
  }
  inverted_ = on;
  render();
}

void BrightnessImage::setFlipped(bool on) {
  if (on == flipped_) {
    return;
  }
  flipped_ = on;
  render();
}

void BrightnessImage::setMirrored(bool on) {
  if (on == mirrored_) {
    return;
  }
  mirrored_ = on;
  render();
}

void BrightnessImage::render() {
  if (rendering_) {
    return;
  }
  // Cleared on every way out, including an exception from a listener.
  struct Guard {
    bool& flag;
    explicit Guard(bool& f) : flag(f) { flag = true; }
    ~Guard() { flag = false; }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
  } guard(rendering_);
  displayed_ = renderBrightness(source_, brightness_, flipped_, inverted_, mirrored_);
  // renderBrightness() builds its result at a ratio of 1; without the source's ratio a
  // high-density picture would be painted too large.
  displayed_.setDevicePixelRatio(source_.devicePixelRatio());
  update();
  Q_EMIT displayedPictureChanged();
}

void BrightnessImage::paintEvent(QPaintEvent*) {
  if (displayed_.isNull()) {
    return;
  }
  QPainter painter(this);
  painter.drawImage(0, 0, displayed_);
}
