// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/skin_form.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QBitmap>
#include <QChildEvent>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolTip>

#include "widgets/colour_key.h"
#include "widgets/skin_control.h"

SkinForm::SkinForm(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      keyAsAlpha_(QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
  setMouseTracking(true);
  if (keyAsAlpha_) {
    setAttribute(Qt::WA_TranslucentBackground);
  } else {
    setAttribute(Qt::WA_OpaquePaintEvent);
  }
}

SkinControl* SkinForm::controlAt(const QPoint& p, bool forHover) const {
  const QObjectList& kids = children();
  for (auto it = kids.crbegin(); it != kids.crend(); ++it) {
    auto* control = qobject_cast<SkinControl*>(*it);
    if (control == nullptr || !control->isVisibleTo(this) || !control->geometry().contains(p)) {
      continue;
    }
    if (!forHover && !control->isEnabled()) {
      continue;
    }
    if (control->acceptsPoint(p - control->pos())) {
      return control;
    }
  }
  return nullptr;
}

void SkinForm::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (keyAsAlpha_) {
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
  } else {
    painter.fillRect(rect(), QColor::fromRgb(colour_key::kKey));
  }
}

void SkinForm::endCaptureForSystemMove() {
  captureControl_ = nullptr;
  captureWindow_ = false;
  clickCandidate_ = nullptr;
}

// The pointer relative to where the window is now. The event's own local position is relative
// to where the window was when the windowing system produced the event; during a drag that can
// be before the last move took effect, and the grabbed point would then run away from the
// pointer. The pointer's screen position has no such lag.
QPoint SkinForm::clientPoint(const QMouseEvent* event) const {
  return event->globalPosition().toPoint() - geometry().topLeft();
}

bool SkinForm::overOwnSurface(const QPoint& p) const {
  return rect().contains(p) && (shape_.isEmpty() || shape_.contains(p));
}

void SkinForm::press(QMouseEvent* event, bool doubleClick) {
  pointer_ = event->globalPosition().toPoint();
  const QPoint p = clientPoint(event);
  const Qt::MouseButton button = event->button();
  SkinControl* target = controlAt(p, false);
  if (button == Qt::LeftButton) {
    captureControl_ = target;
    captureWindow_ = (target == nullptr);
    clickCandidate_ = doubleClick ? nullptr : target;
  }
  if (target != nullptr) {
    target->routedMousePress(button, p - target->pos(), doubleClick);
  } else {
    formMouseDown(button, event->modifiers(), p.x(), p.y());
  }
}

void SkinForm::mousePressEvent(QMouseEvent* event) {
  press(event, false);
}

void SkinForm::mouseDoubleClickEvent(QMouseEvent* event) {
  press(event, true);
}

void SkinForm::mouseMoveEvent(QMouseEvent* event) {
  pointer_ = event->globalPosition().toPoint();
  const QPoint p = clientPoint(event);
  if (captureControl_ != nullptr) {
    const bool inside = captureControl_->geometry().contains(p);
    setHover(inside ? captureControl_.data() : nullptr);
    captureControl_->routedMouseMove(p - captureControl_->pos(), event->buttons());
    return;
  }
  if (captureWindow_) {
    // The window keeps the mouse: no control gets hover notices until the release.
    formMouseMove(event->modifiers(), p.x(), p.y());
    return;
  }
  // Without a capture only what is over the window's own surface reaches it (Qt keeps sending
  // moves after a right or middle press; those outside are not the window's).
  if (!overOwnSurface(p)) {
    setHover(nullptr);
    return;
  }
  updateHover(p);
  if (SkinControl* target = controlAt(p, false)) {
    target->routedMouseMove(p - target->pos(), event->buttons());
  } else {
    formMouseMove(event->modifiers(), p.x(), p.y());
  }
}

void SkinForm::mouseReleaseEvent(QMouseEvent* event) {
  pointer_ = event->globalPosition().toPoint();
  const QPoint p = clientPoint(event);
  const Qt::MouseButton button = event->button();
  if (button == Qt::LeftButton && (captureControl_ != nullptr || captureWindow_)) {
    QPointer<SkinControl> receiver = captureControl_;
    const bool toWindow = captureWindow_;
    QPointer<SkinControl> candidate = clickCandidate_;
    captureControl_ = nullptr;
    captureWindow_ = false;
    clickCandidate_ = nullptr;
    if (toWindow) {
      formMouseUp(button, event->modifiers(), p.x(), p.y());
    } else if (receiver != nullptr) {
      const QPoint local = p - receiver->pos();
      if (candidate == receiver && receiver->rect().contains(local)) {
        receiver->routedClick();
      }
      if (receiver != nullptr) {
        receiver->routedMouseRelease(button, local);
      }
    }
    if (rect().contains(p)) {
      updateHover(p);
    } else {
      setHover(nullptr);
    }
    return;
  }
  if (!overOwnSurface(p)) {
    return;
  }
  if (SkinControl* target = controlAt(p, false)) {
    target->routedMouseRelease(button, p - target->pos());
  } else {
    formMouseUp(button, event->modifiers(), p.x(), p.y());
  }
}

// The pointer comes over the window: also when the window appears under a resting pointer and
// when the pointer re-enters at the pixel where it left, where no motion follows.
void SkinForm::enterEvent(QEnterEvent* event) {
  pointer_ = event->globalPosition().toPoint();
  refreshHover();
  QWidget::enterEvent(event);
}

void SkinForm::leaveEvent(QEvent* event) {
  if (captureControl_ == nullptr) {
    pointer_.reset();
    setHover(nullptr);
  }
  QWidget::leaveEvent(event);
}

void SkinForm::refreshHover() {
  // While a control or the window keeps the mouse, only moves decide (see mouseMoveEvent).
  if (captureControl_ != nullptr || captureWindow_) {
    return;
  }
  const QPoint p = pointer_ ? *pointer_ - geometry().topLeft() : QPoint(-1, -1);
  if (!isVisible() || !pointer_ || !overOwnSurface(p)) {
    setHover(nullptr);
    return;
  }
  updateHover(p);
}

void SkinForm::updateHover(const QPoint& p) {
  QWidget* child = childAt(p);
  // Over a control with a window of its own nothing below it is hovered.
  if (child != nullptr && qobject_cast<SkinControl*>(child) == nullptr && child->parentWidget() == this) {
    setHover(nullptr);
    return;
  }
  setHover(controlAt(p, true));
}

void SkinForm::setHover(SkinControl* control) {
  if (hover_ == control) {
    return;
  }
  QPointer<SkinControl> previous = hover_;
  hover_ = control;
  if (previous != nullptr) {
    previous->routedLeave();
  }
  if (control != nullptr) {
    control->routedEnter();
  }
  // Only a control's own cursor counts: cursor() of one without reports the window's, which
  // may still be the cursor of the control hovered before.
  if (control != nullptr && control->testAttribute(Qt::WA_SetCursor)) {
    setCursor(control->cursor());
  } else {
    unsetCursor();
  }
}

bool SkinForm::event(QEvent* event) {
  if (event->type() == QEvent::PolishRequest) {
    // Qt polishes a new window in its first pass through the event loop, shown or not; a form is
    // polished as it is first shown, which Qt does as well. What its controls set up then (the
    // labels' and the bar's font engines) stays off the way of a window shown before it: the main
    // window is made before the splash and comes on screen after it.
    return true;
  }
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const QPoint p = help->pos();
    QWidget* child = childAt(p);
    SkinControl* control = nullptr;
    if (child == nullptr || qobject_cast<SkinControl*>(child) != nullptr) {
      control = controlAt(p, true);
    }
    if (control != nullptr && control->showHint() && !control->hint().isEmpty()) {
      QToolTip::showText(help->globalPos(), control->hint(), this, control->geometry());
    } else {
      QToolTip::hideText();
    }
    return true;
  }
  return QWidget::event(event);
}

void SkinForm::childEvent(QChildEvent* event) {
  if (event->added() && event->child()->isWidgetType()) {
    event->child()->installEventFilter(this);
    if (auto* control = qobject_cast<SkinControl*>(event->child())) {
      connect(control, &SkinControl::appearanceChanged, this, &SkinForm::scheduleShapeUpdate);
    }
  }
  QWidget::childEvent(event);
}

bool SkinForm::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Enter:
      // The pointer came onto a control with a window of its own. However fast it moved, and
      // whether or not any move landed on the window's own surface on the way, what it hovered
      // before gets its leave now: the window sees no moves while the pointer is over that child.
      if (qobject_cast<SkinControl*>(watched) == nullptr) {
        pointer_ = static_cast<QEnterEvent*>(event)->globalPosition().toPoint();
        refreshHover();
      }
      break;
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Move:
    case QEvent::Resize:
      scheduleShapeUpdate();
      break;
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

void SkinForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  updateShape();
  refreshHover();
}

void SkinForm::formMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, int, int) {}
void SkinForm::formMouseMove(Qt::KeyboardModifiers, int, int) {}
void SkinForm::formMouseUp(Qt::MouseButton, Qt::KeyboardModifiers, int, int) {}

void SkinForm::scheduleShapeUpdate() {
  if (shapeUpdatePending_) {
    return;
  }
  shapeUpdatePending_ = true;
  // Once the current batch of input and changes is done: what the window shows may have changed
  // under a resting pointer too.
  QTimer::singleShot(0, this, [this] {
    shapeUpdatePending_ = false;
    updateShape();
    refreshHover();
  });
}

void SkinForm::updateShape() {
  shapeUpdatePending_ = false;
  // Render what the window shows now, at the screen's resolution, and keep every pixel that is
  // not the key colour.
  QImage rendered = grab().toImage();
  const qreal ratio = rendered.devicePixelRatio();
  rendered.setDevicePixelRatio(1.0);  // worked on pixel for pixel
  QImage image = rendered.convertToFormat(QImage::Format_RGB32);
  if (keyAsAlpha_) {
    // What is transparent here is what the key would have made see-through: laid over the key
    // colour it becomes the key again.
    image.fill(QColor::fromRgb(colour_key::kKey));
    QPainter painter(&image);
    painter.drawImage(0, 0, rendered);
  }
  const QImage keyMask =
      logicalKeyPixels(image, size(), ratio).createMaskFromColor(colour_key::kKey, Qt::MaskInColor);
  shape_ = QRegion(QBitmap::fromImage(keyMask));
  // Moving pictures are never keyed: a red pixel in one frame must not leave a hole in the next.
  for (const QWidget* child : findChildren<QWidget*>()) {
    if (child->property(kOpaqueToShape).toBool() && child->isVisibleTo(this)) {
      shape_ += QRect(child->mapTo(this, QPoint(0, 0)), child->size());
    }
  }
  applyMask();
}

QImage SkinForm::logicalKeyPixels(const QImage& device, QSize logical, qreal ratio) {
  if (device.size() == logical) {
    return device;
  }
  // Qt turns the shape's logical pixels into device pixels by rounding each edge to the nearest
  // device pixel, halves upwards: a logical pixel becomes the device pixels whose centres lie
  // past its left edge and up to its right one. At 1.5, logical column 2k becomes device columns
  // 3k and 3k + 1, column 2k + 1 device column 3k + 2. A logical pixel counts as key when every
  // device pixel it becomes is key, so no drawn device pixel is cut and an outline one logical
  // pixel wide stays whole. The pictures at fractional ratios keep the key on exactly those
  // device pixels (keyedResample), so no red device pixel is left beside a see-through area.
  QImage out(logical, QImage::Format_RGB32);
  out.fill(Qt::black);
  // The device pixels [first, last] logical pixel i becomes; at least the one nearest its centre. (The
  // picture may have a device pixel more than logical × ratio, the window's size in device pixels being
  // rounded up.)
  const auto span = [scale = ratio](int i, int limit) {
    const auto firstCentredIn = [scale](int edge) {
      return static_cast<int>(std::floor(edge * scale + 0.5 + 1e-9));
    };
    int first = firstCentredIn(i);
    int last = firstCentredIn(i + 1) - 1;
    if (last < first) {
      first = last = static_cast<int>(std::floor((i + 0.5) * scale));
    }
    return std::pair(std::clamp(first, 0, limit - 1), std::clamp(last, 0, limit - 1));
  };
  for (int y = 0; y < logical.height(); ++y) {
    const auto [y0, y1] = span(y, device.height());
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < logical.width(); ++x) {
      const auto [x0, x1] = span(x, device.width());
      bool key = true;
      for (int dy = y0; dy <= y1 && key; ++dy) {
        const auto* in = reinterpret_cast<const QRgb*>(device.constScanLine(dy));
        for (int dx = x0; dx <= x1 && key; ++dx) {
          key = colour_key::isKey(in[dx]);
        }
      }
      if (key) {
        line[x] = colour_key::kKey;
      }
    }
  }
  return out;
}

void SkinForm::setVisibleClip(const QRegion& clip) {
  clip_ = clip;
  clipped_ = true;
  applyMask();
}

void SkinForm::clearVisibleClip() {
  clip_ = QRegion();
  clipped_ = false;
  applyMask();
}

void SkinForm::applyMask() {
  QRegion mask = shape_;
  if (clipped_) {
    mask &= clip_;
  }
  if (mask.isEmpty()) {
    // An empty mask means "no mask" to Qt; a one-pixel region outside the window hides it all.
    mask = QRegion(-1, -1, 1, 1);
  }
  // With real transparency the windowing system takes the mask as the input region only; Qt
  // also paints nothing of the window outside it, so the close animation shrinks what is shown
  // as it does with a shape.
  setMask(mask);
}
