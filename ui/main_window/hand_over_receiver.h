// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class TMainFenster;

// Where a second start of Quorvi in the same desktop session finds the first one: the first
// start owns this bus name and serves this object; a later start sends it its file (or asks for
// the window) and ends.
inline constexpr const char* kHandOverService = "org.quorvi.quorvi";
inline constexpr const char* kHandOverPath = "/org/quorvi/quorvi";
inline constexpr const char* kHandOverInterface = "org.quorvi.quorvi.HandOver";

// The first start's end of the hand-over, exported on the session bus (its scriptable slots).
// A request is answered at once; what it asks for then runs as the event loop's next event, so
// an error reaches the error box as a click's would, and a request that comes while the
// splash shows waits for no user. It is created before the window (the bus name that decides
// which start is first is claimed before the window exists) and told the window once that is
// built; requests are only dispatched from the event loop, which runs after that.
class HandOverReceiver : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.quorvi.quorvi.HandOver")

 public:
  explicit HandOverReceiver(QObject* parent = nullptr);

  void setWindow(TMainFenster* window);

 public Q_SLOTS:
  // Opens `fileName` (an absolute local name) as the command line's file is opened.
  Q_SCRIPTABLE void Open(const QString& fileName);
  // Brings the window up, from the tray too.
  Q_SCRIPTABLE void Raise();

 private:
  QPointer<TMainFenster> window_;
};
