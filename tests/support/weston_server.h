// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

// A private Wayland compositor: weston with its headless backend and the pixman renderer, in a
// runtime directory of its own with a socket name of its own, so tests running side by side
// never meet. It runs with --debug, which lets weston-screenshooter take screenshots. Stopped
// when this ends.
class WestonServer {
 public:
  explicit WestonServer(int width = 1280, int height = 800);
  ~WestonServer();
  WestonServer(const WestonServer&) = delete;
  WestonServer& operator=(const WestonServer&) = delete;

  bool running() const { return running_; }
  // WAYLAND_DISPLAY and XDG_RUNTIME_DIR for a client of this compositor, added to `base`.
  QProcessEnvironment clientEnvironment(QProcessEnvironment base) const;
  // The whole output as the compositor draws it; a null image when the screenshot failed.
  QImage screenshot() const;

 private:
  QTemporaryDir runtimeDir_;
  QString socket_;
  QProcess server_;
  bool running_ = false;
};
