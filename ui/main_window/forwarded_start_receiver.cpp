// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main_window/forwarded_start_receiver.h"

#include <QMetaObject>

#include "ui/main_window/main_fenster.h"

// Carries requests from the bus to the window by way of the event loop. Open and Raise only wrap
// their work for takeRequest, which queues it; the queued event answers the caller before it runs
// the work. Once the window emits closingBegun, the bus name is released and requests still queued
// are refused.
ForwardedStartReceiver::ForwardedStartReceiver(QObject* parent) : QObject(parent) {}

void ForwardedStartReceiver::setWindow(TMainFenster* window) {
  window_ = window;
  if (window != nullptr) {
    connect(window, &TMainFenster::closingBegun, this, &ForwardedStartReceiver::giveUpName);
  }
}

void ForwardedStartReceiver::servedOn(const QDBusConnection& bus) {
  bus_ = bus;
}

void ForwardedStartReceiver::giveUpName() {
  if (bus_) {
    // Synchronous: once this returns, the bus gives the name to the next start that asks.
    bus_->unregisterService(QString::fromLatin1(kPlayerService));
    bus_.reset();
  }
}

template <typename Work>
void ForwardedStartReceiver::takeRequest(Work work) {
  std::optional<std::pair<QDBusConnection, QDBusMessage>> request;
  if (calledFromDBus()) {
    // Keeps Qt from sending its own reply when the slot returns; the queued event sends the real
    // one.
    setDelayedReply(true);
    request.emplace(connection(), message());
  }
  QMetaObject::invokeMethod(
      this,
      [this, request, work] {
        // Tested when the event runs, because closing may begin after the request arrived; window_
        // is null once the window is destroyed.
        const bool taken = window_ != nullptr && !window_->closing();
        if (request) {
          const auto& [bus, call] = *request;
          bus.send(taken ? call.createReply()
                         : call.createErrorReply(QString::fromLatin1(kForwardEndingError),
                                                 QStringLiteral("Quorvi wird beendet.")));
        }
        if (taken) {
          work(*window_);
        }
      },
      Qt::QueuedConnection);
}

void ForwardedStartReceiver::Open(const QString& fileName) {
  takeRequest([fileName](TMainFenster& window) { window.OpenFileCommand(fileName); });
}

void ForwardedStartReceiver::Raise() {
  takeRequest([](TMainFenster& window) { window.BringToFront(); });
}
