// SPDX-License-Identifier: GPL-3.0-or-later
// The start-up reference of window_bench: the least a Qt program does to put a window of the
// splash's size on the screen. A frameless splash-screen window, centred on the screen as the
// splash is, filled with white; it stays until it is ended. A program of its own, linked with Qt
// alone: started as a child mode of window_bench it would load libmpv and everything else that
// program links, which Quorvi does not load at start.
#include <QApplication>
#include <QPalette>
#include <QScreen>
#include <QWidget>

#include "ui/invent.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint);
  window.setFixedSize(TInvent::kClientSize);
  QPalette white = window.palette();
  white.setColor(QPalette::Window, Qt::white);
  window.setPalette(white);
  window.setAutoFillBackground(true);
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  window.move(screen.topLeft() +
              QPoint((screen.width() - window.width()) / 2, (screen.height() - window.height()) / 2));
  window.show();
  return QApplication::exec();
}
