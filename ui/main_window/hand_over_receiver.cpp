// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main_window/hand_over_receiver.h"

#include <QMetaObject>

#include "ui/main_window/main_fenster.h"

HandOverReceiver::HandOverReceiver(QObject* parent) : QObject(parent) {}

void HandOverReceiver::setWindow(TMainFenster* window) {
  window_ = window;
}

void HandOverReceiver::Open(const QString& fileName) {
  QMetaObject::invokeMethod(
      this,
      [this, fileName] {
        if (window_ != nullptr) {
          window_->OpenSequence(fileName, [] {});
        }
      },
      Qt::QueuedConnection);
}

void HandOverReceiver::Raise() {
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (window_ != nullptr) {
          window_->BringToFront();
        }
      },
      Qt::QueuedConnection);
}
