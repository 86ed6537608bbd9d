// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/skin_label.h"

#include <QEvent>
#include <QPainter>

#include <cstring>

namespace {
// How long a caption must stay before it is painted through Qt too.
constexpr int kCaptionSettledMs = 150;
}  // namespace

SkinLabel::SkinLabel(QWidget* parent) : SkinControl(parent) {
  captionSettled_.setSingleShot(true);
  captionSettled_.setInterval(kCaptionSettledMs);
  connect(&captionSettled_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
  // A caption held back because the screen had not refreshed since the last put goes out once a
  // refresh has passed with no newer caption (the counter stopped on it).
  captionOwed_.setSingleShot(true);
  captionOwed_.setTimerType(Qt::PreciseTimer);
  connect(&captionOwed_, &QTimer::timeout, this, [this] {
    if (!putPastRepaint()) {
      update();
    }
  });
}

void SkinLabel::setCaption(const QString& text) {
  if (text == caption_) {
    return;
  }
  const QRect before = geometry();
  caption_ = text;
  adjustToText();
  if (geometry() == before && putPastRepaint()) {
    captionSettled_.start();
    return;
  }
  update();
}

bool SkinLabel::putPastRepaint() {
  if (!transparent_ || !isVisible() || size().isEmpty()) {
    return false;
  }
  // Whether the caption can go past the repaint is checked when it is put: a held caption that
  // no longer can (covered meanwhile) is repainted then, at most a refresh later.
  if (!DirectFrame::due(heldSince_)) {
    // Restarted by every newer caption: it runs out only when the counter stops on one, and the
    // tick that brings the next caption puts it otherwise (no wake-up of its own).
    captionOwed_.start(std::chrono::duration_cast<std::chrono::milliseconds>(DirectFrame::refreshPeriod()) +
                       std::chrono::milliseconds(1));
    return true;
  }
  captionOwed_.stop();
  if (strip_.size() != size()) {
    strip_ = beneath();
  }
  if (frame_.isNull() || frame_.size() != strip_.size()) {
    frame_ = strip_.copy();
  } else {
    std::memcpy(frame_.bits(), strip_.constBits(), static_cast<std::size_t>(strip_.sizeInBytes()));
  }
  if (!drawCachedCaption(frame_)) {
    QPainter painter(&frame_);
    painter.setFont(font());
    drawCaption(painter);
  }
  return direct_.put(frame_);
}

bool SkinLabel::drawCachedCaption(QImage& frame) {
  const std::optional<int> width = wordWrap_ ? std::nullopt : glyphs_.width(caption_);
  if (!width) {
    return false;
  }
  const int left = rightAligned_ ? frame.width() - *width : 0;
  if (isEnabled()) {
    return glyphs_.draw(frame, left, 0, caption_, color_);
  }
  // Embossed, as drawCaption draws it: the highlight one pixel right and down, the shadow on top.
  return glyphs_.draw(frame, left + 1, 1, caption_, QColor::fromRgb(kHighlight)) &&
         glyphs_.draw(frame, left, 0, caption_, QColor::fromRgb(kShadow));
}

QImage SkinLabel::beneath() const {
  QWidget* parent = parentWidget();
  if (parent == nullptr) {
    return {};
  }
  QImage strip(size(), QImage::Format_RGB32);
  strip.fill(Qt::black);
  const QRect area = geometry();
  parent->render(&strip, QPoint(), QRegion(area), QWidget::DrawWindowBackground);
  const QObjectList& siblings = parent->children();
  for (qsizetype i = 0, self = siblings.indexOf(this); i < self; ++i) {
    auto* sibling = qobject_cast<QWidget*>(siblings.at(i));
    if (sibling == nullptr || sibling->isWindow() || !sibling->isVisible()) {
      continue;
    }
    const QRect shared = sibling->geometry().intersected(area);
    if (!shared.isEmpty()) {
      sibling->render(&strip, shared.topLeft() - area.topLeft(), QRegion(shared.translated(-sibling->pos())),
                      QWidget::DrawChildren);
    }
  }
  return strip;
}

void SkinLabel::setTextColor(const QColor& color) {
  color_ = color;
  update();
}

void SkinLabel::setRightAligned(bool on) {
  rightAligned_ = on;
  update();
}

void SkinLabel::setAutoSize(bool on) {
  autoSize_ = on;
  adjustToText();
}

void SkinLabel::setWordWrap(bool on) {
  wordWrap_ = on;
  adjustToText();
}

void SkinLabel::setTransparent(bool on) {
  transparent_ = on;
  update();
}

void SkinLabel::setBackgroundColor(const QColor& color) {
  background_ = color;
  update();
}

void SkinLabel::adjustToText() {
  if (!autoSize_ || !fontSettled_) {
    return;
  }
  if (!wordWrap_) {
    // The cached glyphs measure without Qt's text layout.
    if (const std::optional<int> width = glyphs_.width(caption_)) {
      placeText(QSize(*width, lineHeight_));
      return;
    }
  }
  const QFontMetrics metrics(font());
  if (wordWrap_) {
    const QRect bounds = metrics.boundingRect(QRect(0, 0, width(), 100000), Qt::TextWordWrap, caption_);
    resize(width(), bounds.height());
    return;
  }
  placeText(QSize(metrics.horizontalAdvance(caption_), metrics.height()));
}

void SkinLabel::placeText(QSize textSize) {
  if (rightAligned_) {
    const int right = x() + width();
    const QRect place(right - textSize.width(), y(), textSize.width(), textSize.height());
    if (place != geometry()) {
      setGeometry(place);
    }
  } else if (textSize != size()) {
    resize(textSize);
  }
}

bool SkinLabel::event(QEvent* event) {
  if (event->type() == QEvent::Polish) {
    settleFont();
  }
  return SkinControl::event(event);
}

void SkinLabel::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) {
    fontSettled_ = false;
    // Before the label is polished its font may change again (the window sets each label's font
    // after making it); what the font needs is set up once, as the label is about to be shown.
    if (testAttribute(Qt::WA_WState_Polished)) {
      settleFont();
    }
  }
  SkinControl::changeEvent(event);
}

void SkinLabel::settleFont() {
  if (fontSettled_) {
    return;
  }
  fontSettled_ = true;
  bitmapFace_ = bitmapFaceOf(font());
  glyphs_ = CachedGlyphs();
  if (bitmapFace_.isValid()) {
    glyphs_.setFont(font());
  }
  lineHeight_ = QFontMetrics(font()).height();
  adjustToText();
}

void SkinLabel::paintEvent(QPaintEvent*) {
  captionSettled_.stop();
  captionOwed_.stop();
  heldSince_.reset();
  strip_ = QImage();
  QPainter painter(this);
  if (!transparent_) {
    painter.fillRect(rect(), background_);
  }
  drawCaption(painter);
}

void SkinLabel::drawCaption(QPainter& painter) const {
  int flags = rightAligned_ ? Qt::AlignRight : Qt::AlignLeft;
  flags |= Qt::AlignTop;
  if (wordWrap_) {
    flags |= Qt::TextWordWrap;
  }
  if (isEnabled()) {
    painter.setPen(color_);
    drawDeviceText(painter, rect(), flags, caption_, font(), bitmapFace_);
  } else {
    painter.setPen(QColor::fromRgb(kHighlight));
    drawDeviceText(painter, rect().translated(1, 1), flags, caption_, font(), bitmapFace_);
    painter.setPen(QColor::fromRgb(kShadow));
    drawDeviceText(painter, rect(), flags, caption_, font(), bitmapFace_);
  }
}

void SkinLabel::routedMouseRelease(Qt::MouseButton, const QPoint&) {}

void SkinLabel::routedClick() {
  Q_EMIT clicked();
}

void SkinLabel::performClick() {
  routedClick();
  routedMouseRelease(Qt::LeftButton, rect().center());
}
