// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/skin_control.h"

#include <QEvent>

SkinControl::SkinControl(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
}

bool SkinControl::event(QEvent* event) {
  if (event->type() == QEvent::PolishRequest) {
    // Qt polishes each new widget in its first pass through the event loop, which may come long
    // before its window is shown (the main window is made before the splash).
    return true;
  }
  return QWidget::event(event);
}

void SkinControl::setHint(const QString& text) {
  hint_ = text;
}

bool SkinControl::acceptsPoint(const QPoint& local) const {
  return rect().contains(local);
}

void SkinControl::routedMousePress(Qt::MouseButton, const QPoint&, bool) {}
void SkinControl::routedMouseMove(const QPoint&, Qt::MouseButtons) {}
void SkinControl::routedMouseRelease(Qt::MouseButton, const QPoint&) {}
void SkinControl::routedClick() {}
void SkinControl::routedEnter() {}
void SkinControl::routedLeave() {}
