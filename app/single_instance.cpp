// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/single_instance.h"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusReply>
#include <QFileInfo>

#include "ui/main_window/hand_over_receiver.h"

namespace {

// The first start may still be opening its own command-line file (within the open bound)
// before its event loop answers.
constexpr int kHandOverTimeoutMs = 30000;
// Claim, or hand over to an owner that may just be quitting, at most this often.
constexpr int kAttempts = 3;

QDBusMessage handOverRequest(const QStringList& arguments) {
  const QString service = QString::fromLatin1(kHandOverService);
  const QString path = QString::fromLatin1(kHandOverPath);
  const QString interface = QString::fromLatin1(kHandOverInterface);
  if (arguments.isEmpty()) {
    return QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Raise"));
  }
  QDBusMessage open = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Open"));
  open << QFileInfo(arguments.constFirst()).absoluteFilePath();
  return open;
}

// The owner ended between the claim and the request (and did not answer): the name is free to
// claim again. An owner that is still there but did not answer in time is left alone.
bool ownerWentAway(QDBusConnection& bus, const QDBusMessage& reply) {
  const QDBusError::ErrorType error = QDBusError(reply).type();
  if (error != QDBusError::ServiceUnknown && error != QDBusError::NoReply) {
    return false;
  }
  const QDBusReply<bool> owned = bus.interface()->isServiceRegistered(QString::fromLatin1(kHandOverService));
  return owned.isValid() && !owned.value();
}

}  // namespace

StartRole claimOrHandOver(QDBusConnection bus, QObject& receiver, const QStringList& arguments) {
  if (!bus.isConnected()) {
    return StartRole::Alone;
  }
  const QString path = QString::fromLatin1(kHandOverPath);
  if (!bus.registerObject(path, &receiver, QDBusConnection::ExportScriptableSlots)) {
    return StartRole::Alone;
  }
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (bus.registerService(QString::fromLatin1(kHandOverService))) {
      return StartRole::First;
    }
    const QDBusMessage reply = bus.call(handOverRequest(arguments), QDBus::Block, kHandOverTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage) {
      bus.unregisterObject(path);
      return StartRole::HandedOver;
    }
    if (!ownerWentAway(bus, reply)) {
      break;
    }
  }
  bus.unregisterObject(path);
  return StartRole::Alone;
}
