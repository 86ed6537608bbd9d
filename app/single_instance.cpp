// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/single_instance.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QFileInfo>

#include "ui/main_window/forwarded_start_receiver.h"

namespace {

// The first start may still be opening its own command-line file (within the open bound)
// before its event loop answers.
constexpr int kForwardTimeoutMs = 30000;
// Claim, or forward to an owner that may just be quitting, at most this often.
constexpr int kAttempts = 3;

QDBusMessage forwardRequest(const QString& service, const QStringList& arguments) {
  const QString path = QString::fromLatin1(kPlayerPath);
  const QString interface = QString::fromLatin1(kForwardInterface);
  if (arguments.isEmpty()) {
    return QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Raise"));
  }
  QDBusMessage open = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Open"));
  open << QFileInfo(arguments.constFirst()).absoluteFilePath();
  return open;
}

// Whether the name may be claimed again after a failed request: the owner that was asked owns
// it no longer. It went away, or it is ending: a player that ends gives its name up before it
// refuses a request (kForwardEndingError). An owner that is still there but did not answer in
// time, or answered with an error, is left alone.
bool mayClaimAgain(QDBusConnection& bus, const QString& askedOwner) {
  const QDBusReply<QString> owner = bus.interface()->serviceOwner(QString::fromLatin1(kPlayerService));
  return !owner.isValid() || owner.value() != askedOwner;
}

}  // namespace

StartRole claimOrForward(QDBusConnection bus, ForwardedStartReceiver& receiver,
                         const QStringList& arguments) {
  if (!bus.isConnected()) {
    return StartRole::Alone;
  }
  const QString path = QString::fromLatin1(kPlayerPath);
  if (!bus.registerObject(path, &receiver, QDBusConnection::ExportScriptableSlots)) {
    return StartRole::Alone;
  }
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (bus.registerService(QString::fromLatin1(kPlayerService))) {
      receiver.servedOn(bus);
      return StartRole::First;
    }
    // The request goes to the owner of this moment, by its own address, so that what becomes
    // of it can be told from a new owner's.
    const QDBusReply<QString> owner = bus.interface()->serviceOwner(QString::fromLatin1(kPlayerService));
    if (!owner.isValid()) {
      continue;  // gone between the claim and this question
    }
    const QDBusMessage reply =
        bus.call(forwardRequest(owner.value(), arguments), QDBus::Block, kForwardTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage) {
      bus.unregisterObject(path);
      return StartRole::Forwarded;
    }
    if (!mayClaimAgain(bus, owner.value())) {
      break;
    }
  }
  bus.unregisterObject(path);
  return StartRole::Alone;
}
