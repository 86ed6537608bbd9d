// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>

// A private X server (Xvfb) for tests that start the real program in a real window. It picks a
// display number that no other server holds, and stops the server when destroyed.
class XvfbServer {
 public:
  // `extraArguments` go to Xvfb as they are (e.g. "-extension", "MIT-SHM" to leave one out).
  explicit XvfbServer(int width = 1280, int height = 1024, const QStringList& extraArguments = {});
  ~XvfbServer();

  bool running() const { return running_; }
  QString display() const { return QStringLiteral(":%1").arg(number_); }
  // The server's process id (to measure its CPU).
  qint64 processId() const { return server_.processId(); }
  // The whole screen as an image (ImageMagick's `import`); a null image when that fails.
  QImage screenshot() const;

 private:
  void start(int display, int width, int height, const QStringList& extraArguments);
  void stop();

  QProcess server_;
  int number_ = -1;
  bool running_ = false;
};
