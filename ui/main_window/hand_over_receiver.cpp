// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main_window/hand_over_receiver.h"

#include <QMetaObject>

#include "ui/main_window/main_fenster.h"

// Passes Open and Raise on to the window without running them inside the bus call. takeRequest
// saves the call, and a queued event then accepts or refuses it by the window's state, replies and
// does the work. Until setWindow has supplied a window, bus calls get the error reply.
HandOverReceiver::HandOverReceiver(QObject* parent) : QObject(parent) {}

void HandOverReceiver::setWindow(TMainFenster* window) {
  window_ = window;
  if (window != nullptr) {
    connect(window, &TMainFenster::closingBegun, this, &HandOverReceiver::giveUpName);
  }
}

void HandOverReceiver::servedOn(const QDBusConnection& bus) {
  bus_ = bus;
}

void HandOverReceiver::giveUpName() {
  if (bus_) {
    // Synchronous: once this returns, the bus gives the name to the next start that asks.
    bus_->unregisterService(QString::fromLatin1(kHandOverService));
    // Emptied so that a second call does nothing.
    bus_.reset();
  }
}

template <typename Work>
void HandOverReceiver::takeRequest(Work work) {
  std::optional<std::pair<QDBusConnection, QDBusMessage>> request;
  if (calledFromDBus()) {
    setDelayedReply(true);
    // Copied now, as the D-Bus context is gone when the queued event runs.
    request.emplace(connection(), message());
  }
  QMetaObject::invokeMethod(
      this,
      [this, request, work] {
        const bool taken = window_ != nullptr && !window_->closing();
        if (request) {
          const auto& [bus, call] = *request;
          bus.send(taken ? call.createReply()
                         : call.createErrorReply(QString::fromLatin1(kHandOverEndingError),
                                                 QStringLiteral("Quorvi wird beendet.")));
        }
        // Comes after the reply, so the caller does not wait for the work.
        if (taken) {
          work(*window_);
        }
      },
      Qt::QueuedConnection);
}

void HandOverReceiver::Open(const QString& fileName) {
  takeRequest([fileName](TMainFenster& window) { window.OpenFile(fileName); });
}

void HandOverReceiver::Raise() {
  takeRequest([](TMainFenster& window) { window.BringToFront(); });
}
