// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/picture_image.h"

#include <QPainter>

#include "widgets/colour_key.h"

namespace {}  // namespace

// Draws a picture scaled into the control, leaving out the pixels of its transparent colour.
// drawnPicture() builds the scaled image on demand and caches it; painting and
// showsTransparentColorAt() both use that cache, so hits match what is drawn. Setters and resizes
// that affect the result clear drawnValid_, and the next use rebuilds it. setPicture() replaces
// the control's own picture, while setShownPicture() swaps only the one on show.
PictureImage::PictureImage(QWidget* parent) : SkinControl(parent) {}

void PictureImage::setPicture(const QImage& picture) {
  picture_ = picture;
  setShownPicture(picture);
}

void PictureImage::setShownPicture(const QImage& picture) {
  shown_ = picture;
  // Cleared here as well as in resizeEvent(), since a new picture of the same size causes no
  // resize.
  drawnValid_ = false;
  if (autoSize_ && !shown_.isNull()) {
    resize(logicalSizeOf(shown_));
  }
  update();
  Q_EMIT appearanceChanged();
}

void PictureImage::setFit(PictureFit fit) {
  fit_ = fit;
  drawnValid_ = false;
  update();
}

void PictureImage::setTransparent(bool on) {
  transparent_ = on;
  drawnValid_ = false;
  update();
}

void PictureImage::setAutoSize(bool on) {
  autoSize_ = on;
  if (autoSize_ && !shown_.isNull()) {
    resize(logicalSizeOf(shown_));
  }
}

QRect PictureImage::pictureRect() const {
  if (shown_.isNull()) {
    return {};
  }
  return fittedPictureRect(logicalSizeOf(shown_), size(), fit_);
}

QRgb PictureImage::transparentColorOf(const QImage& image) {
  if (image.isNull()) {
    return 0;
  }
  // The bottom-left pixel sets the transparent colour; alpha is masked off so that only red, green
  // and blue are compared.
  return image.pixel(0, image.height() - 1) & RGB_MASK;
}

const QImage& PictureImage::drawnPicture() const {
  if (drawnValid_) {
    return drawnCache_;
  }
  // Set before the early return, so an empty rectangle is cached as a null image too.
  drawnValid_ = true;
  drawnCache_ = QImage();
  const QRect r = pictureRect();
  if (r.isEmpty()) {
    return drawnCache_;
  }
  const QImage src = shown_.convertToFormat(QImage::Format_ARGB32);
  const QRgb key = transparentColorOf(shown_);
  // On a window with real transparency its key colour is drawn as alpha 0 too.
  const bool redSeeThrough = colour_key::drawnAsAlpha(this);
  // Drawn at the picture's own resolution: a picture for a scaled screen fills the logical
  // rectangle with as many device pixels as it has per logical pixel.
  const qreal ratio = shown_.devicePixelRatio();
  const QSize device(qRound(r.width() * ratio), qRound(r.height() * ratio));
  QImage out(device, QImage::Format_ARGB32);
  out.setDevicePixelRatio(ratio);
  const int w = src.width();
  const int h = src.height();
  for (int y = 0; y < device.height(); ++y) {
    // Nearest-pixel sampling: 4 source rows drawn on 10 take row 1 for y = 4 and row 3 for y = 9,
    // never past the end. The product is taken in 64 bits so that it cannot overflow.
    const int sy = static_cast<int>(static_cast<qint64>(y) * h / device.height());
    const auto* in = reinterpret_cast<const QRgb*>(src.constScanLine(sy));
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < device.width(); ++x) {
      const int sx = static_cast<int>(static_cast<qint64>(x) * w / device.width());
      // The source's own alpha is dropped, so alpha 0 in the result marks just the pixels left
      // out, which showsTransparentColorAt() relies on.
      const QRgb px = in[sx] | 0xff000000u;
      const QRgb rgb = px & RGB_MASK;
      // Left undrawn with alpha 0; the colour stays for the hit test.
      line[x] = (transparent_ && rgb == key) || (redSeeThrough && colour_key::isKey(rgb)) ? rgb : px;
    }
  }
  drawnCache_ = out;
  return drawnCache_;
}

bool PictureImage::showsTransparentColorAt(const QPoint& local) const {
  const QRect r = pictureRect();
  if (!r.contains(local)) {
    return false;
  }
  const QImage& drawn = drawnPicture();
  if (drawn.isNull()) {
    return false;
  }
  // The device pixel at the logical pixel's top-left corner stands for it.
  const QPoint l = local - r.topLeft();
  const QPoint p(static_cast<int>(static_cast<qint64>(l.x()) * drawn.width() / r.width()),
                 static_cast<int>(static_cast<qint64>(l.y()) * drawn.height() / r.height()));
  if (transparent_) {
    return qAlpha(drawn.pixel(p)) == 0;
  }
  // With transparency off, matching pixels may have been drawn opaque, so the colour itself is
  // compared.
  return (drawn.pixel(p) & RGB_MASK) == transparentColorOf(shown_);
}

void PictureImage::paintEvent(QPaintEvent*) {
  const QImage& drawn = drawnPicture();
  if (drawn.isNull()) {
    return;
  }
  QPainter painter(this);
  painter.drawImage(QRectF(pictureRect()), drawn);
}

void PictureImage::resizeEvent(QResizeEvent* event) {
  drawnValid_ = false;
  SkinControl::resizeEvent(event);
}
