// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>
#include <utility>

class TMainFenster;

// Where a second start of Quorvi in the same desktop session finds the first one: the first
// start owns this bus name and serves this object; a later start sends it its file (or asks for
// the window) and ends.
inline constexpr const char* kPlayerService = "org.quorvi.quorvi";
inline constexpr const char* kPlayerPath = "/org/quorvi/quorvi";
// The interface keeps the name it had when a later start's request was called a hand-over, so
// players of either age understand each other.
inline constexpr const char* kForwardInterface = "org.quorvi.quorvi.HandOver";
// The answer of a player that is ending: the request was not taken, and the name is free
// already, so the start that asked runs the player itself.
inline constexpr const char* kForwardEndingError = "org.quorvi.quorvi.Error.Ending";

// The first start's end of a later start's forwarded request, exported on the session bus (its scriptable
// slots). What a request asks for runs as the event loop's next event, so an error reaches the error box as a
// click's would, and a request that comes while the splash shows waits for no user. The request is answered
// in that event, just before its work: a player that began to end meanwhile refuses it instead
// (kForwardEndingError), so no request is acknowledged and then lost with the program. It is created before
// the window (the bus name that decides which start is first is claimed before the window exists) and told
// the window once that is built; requests are only dispatched from the event loop, which runs after that.
class ForwardedStartReceiver : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.quorvi.quorvi.HandOver")

 public:
  explicit ForwardedStartReceiver(QObject* parent = nullptr);

  // The window the requests go to. When it begins to end, the name is given up on the bus
  // servedOn named, before the close animation, and requests are refused from then on.
  void setWindow(TMainFenster* window);
  // This start owns kPlayerService on `bus`.
  void servedOn(const QDBusConnection& bus);

 public Q_SLOTS:
  // Opens `fileName` (an absolute local name) as the command line's file is opened.
  Q_SCRIPTABLE void Open(const QString& fileName);
  // Brings the window up, from the tray too.
  Q_SCRIPTABLE void Raise();

 private:
  // Runs `work` as the next event, answering the current request there first.
  template <typename Work>
  void takeRequest(Work work);
  void giveUpName();

  QPointer<TMainFenster> window_;
  std::optional<QDBusConnection> bus_;
};
