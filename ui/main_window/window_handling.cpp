// SPDX-License-Identifier: GPL-3.0-or-later
// Window handling: dragging the frameless window by its surface, the two panel switches and the
// small minimize button.
#include "ui/invent.h"
#include "ui/main_window/main_fenster.h"
#include "ui/tray_icon.h"
#include "widgets/bitmap_slider.h"
#include "widgets/picture_image.h"

#include <QWindow>

void TMainFenster::FormMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y) {
  FDragging = true;
  FDragX = x;
  FDragY = y;
  // Wayland gives clients no window positions: the compositor moves the window instead, and
  // keeps the pointer until the release, which then never reaches the window.
  if (keyAsAlpha() && button == Qt::LeftButton && windowHandle() != nullptr &&
      windowHandle()->startSystemMove()) {
    endCaptureForSystemMove();
    FDragging = false;
  }
}

// Two separate moves, horizontal first; the grabbed point stays under the pointer. No bounds:
// the window may be dragged partly or wholly off the screen.
void TMainFenster::FormMouseMove(Qt::KeyboardModifiers, int x, int y) {
  if (!FDragging) {
    return;
  }
  move(x - FDragX + this->x(), this->y());
  move(this->x(), y - FDragY + this->y());
}

void TMainFenster::FormMouseUp(Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
  FDragging = false;
}

// The scale and the position slider are shown and hidden together; the scale alone decides.
void TMainFenster::SwitchLevelClick() {
  if (Leiste->isHidden()) {
    Leiste->show();
    Slider1->show();
  } else {
    Leiste->hide();
    Slider1->hide();
  }
}

void TMainFenster::SwitchVolClick() {
  Slider2->setVisible(Slider2->isHidden());
}

// Minimizes the shown window. Not showMinimized(): it shows the window again after the state
// change, which would undo the auto-hide that the change triggers while the tray icon is active.
void TMainFenster::minimizeBtnClick() {
  setWindowState(windowState() | Qt::WindowMinimized);
}

// While the splash shows, the main window is not on screen yet and comes up by itself when the
// splash ends; only the splash comes forward.
void TMainFenster::BringToFront() {
  if (Invent != nullptr && Invent->inModalLoop()) {
    Invent->raise();
    Invent->activateWindow();
    return;
  }
  TrayIcon->handleActivation(QSystemTrayIcon::Trigger);
  if (isMinimized()) {
    setWindowState(windowState() & ~Qt::WindowMinimized);
  }
  show();
  raise();
  activateWindow();
}
