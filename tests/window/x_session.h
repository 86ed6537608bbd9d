// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QLibrary>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QStringList>
#include <QThread>
#include <memory>
#include <vector>

#include "tests/support/xvfb_server.h"

struct xcb_connection_t;

// Reads pixels of a private X server directly (XGetImage over libxcb, loaded at run time so the
// test binary needs no link to it). A read takes milliseconds, where a screenshot through an
// external program takes half a second; the splash fade lasts about one.
class XScreenReader {
 public:
  explicit XScreenReader(const QString& display);
  ~XScreenReader();
  XScreenReader(const XScreenReader&) = delete;
  XScreenReader& operator=(const XScreenReader&) = delete;

  bool connected() const { return connection_ != nullptr; }
  // The pixels of `area` (screen coordinates) as RGB32; a null image when the read fails.
  QImage read(const QRect& area) const;
  // Paints the desktop (the root window's background) in `colour`, so what shows through a
  // window can be told from the window's own black; true when the server took it.
  bool paintDesktop(QRgb colour) const;

 private:
  struct Api;  // the libxcb entry points
  QLibrary xcb_;
  std::unique_ptr<Api> api_;
  xcb_connection_t* connection_ = nullptr;
  quint32 root_ = 0;
};

// The path of the built program the window tests start.
QString quorviProgram();

// The built program on a private X server, with libmpv's null audio output, and the pointer of
// that server driven by xdotool.
class QuorviSession {
 public:
  // `environment` adds to (or overrides) the program's environment, e.g. QT_SCALE_FACTOR.
  // `program` is the built one unless given (a copy of it elsewhere).
  explicit QuorviSession(const XvfbServer& x, const QStringList& arguments,
                         const QProcessEnvironment& environment = {},
                         const QString& program = quorviProgram());
  ~QuorviSession();

  QProcess process;
  XScreenReader screen;

  // Runs xdotool with `arguments` on the session's display; true when it succeeded.
  // With `output`, what it printed goes there.
  bool xdotool(const QStringList& arguments, QString* output = nullptr);
  // A left click at a screen point; the pointer then rests at `restAt`, off the buttons, so no
  // hover picture stays on the clicked control. Clicks are spaced well beyond the double-click
  // interval, so each one is a click of its own.
  bool clickAt(QPoint p, QPoint restAt = QPoint(5, 5));
  // A drag with the left button held: pressed at `from`, moved 40 right and 30 up first, then
  // to `to`, released there (two steps, so the second reaches far beyond the first).
  bool dragWithLeftButton(QPoint from, QPoint to);
  // Starts `source` as the tests' drag source (another program, on this session's display)
  // offering `address`, then drags from it with the X server's pointer and drops at `target`:
  // pressed on the source, moved in steps (the drag starts after a few pixels), held over the
  // target until the window has answered, released. False when a step failed; what became of
  // the drop, the source then prints ("taken" or "refused").
  bool dropFromAnotherProgram(QProcess& source, const QString& address, QPoint target);

 private:
  QString display_;
  QElapsedTimer lastClick_;
};

// Runs xprop on `display`; its output, empty when it failed.
QString xprop(const QString& display, const QStringList& arguments);

// The window manager that minimizes (openbox) on the test's X server; stopped when destroyed.
class Openbox {
 public:
  explicit Openbox(const QString& display);
  ~Openbox();
  Openbox(const Openbox&) = delete;
  Openbox& operator=(const Openbox&) = delete;
  // Once it manages the screen it announces itself on the root window.
  bool waitUntilManaging();

 private:
  QString display_;
  QProcess process_;
};

// The tests' map_log on the test's X server: the order in which named top-level windows become
// viewable and stop being so, as the server has it. With `manage` it is also the window manager
// that maps every window as asked, minimized or not. Stopped when destroyed.
class MapLog {
 public:
  struct Change {
    qint64 ms = 0;
    bool viewable = false;
    QString window;  // the id
    QString name;    // WM_NAME
  };

  MapLog(const QString& display, bool manage);
  ~MapLog();
  MapLog(const MapLog&) = delete;
  MapLog& operator=(const MapLog&) = delete;

  // Watching (and managing), once it said so.
  bool waitUntilReady();
  // Reads what it reported so far (waiting up to `waitMs` for more) and returns all changes.
  const std::vector<Change>& changes(int waitMs = 0);

 private:
  QProcess process_;
  std::vector<Change> changes_;
};

// Polls `read()` until `ready(image)` holds or `timeoutMs` passes; returns the last image read.
// The deadline is generous: the machine may be busy; the poll ends as soon as the state shows.
template <typename Read, typename Ready>
QImage pollScreen(int timeoutMs, Read read, Ready ready, int intervalMs = 15) {
  QElapsedTimer clock;
  clock.start();
  QImage image;
  do {
    image = read();
    if (!image.isNull() && ready(image)) {
      return image;
    }
    QThread::msleep(static_cast<unsigned long>(intervalMs));
  } while (clock.elapsed() < timeoutMs);
  return image;
}

// Colour tests on screen pixels.
inline bool isRootBlack(QRgb c) {
  return (c & RGB_MASK) == 0u;
}
inline bool isLime(QRgb c) {
  return qGreen(c) > 200 && qRed(c) < 90 && qBlue(c) < 90;
}
