// SPDX-License-Identifier: GPL-3.0-or-later
// What screen readers learn about the window's controls. The two pictures of a pair carry the
// same name: only the upper one that shows is exposed, so the user finds one "Wiedergabe" and
// one "Pause" button whose press does what a click on the visible picture does, and hears it
// as switched on while its lit picture (Play_on, Pause_on) is the one shown.
#include <QAccessible>
#include <QAccessibleWidget>

#include "ui/display_panel.h"
#include "ui/main_window/main_fenster.h"
#include "widgets/accessible_controls.h"
#include "widgets/bitmap_slider.h"
#include "widgets/gradient_progress.h"
#include "widgets/hot_link.h"
#include "widgets/integer_edit.h"
#include "widgets/picture_image.h"
#include "widgets/skin_label.h"
#include "widgets/starfield.h"

namespace {

// The window is a window to assistive tools (a frame named "Quorvi"), not an anonymous area.
QAccessibleInterface* accessibleWindow(const QString& className, QObject* object) {
  if (className == QLatin1String(TMainFenster::staticMetaObject.className())) {
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
  }
  return nullptr;
}

}  // namespace

void TMainFenster::InstallAccessibleInterfaces() {
  installAccessibleControls();
  static const bool installed = [] {
    QAccessible::installFactory(accessibleWindow);
    return true;
  }();
  (void)installed;
}

// The start-position box is made after the other controls (startEdit()).
void TMainFenster::NameStartEditForScreenReaders() {
  StartEdit->setAccessibleName(QStringLiteral("Startposition"));
}

void TMainFenster::NameControlsForScreenReaders() {
  setAccessibleName(QStringLiteral("Quorvi"));

  Play->setAccessibleName(QStringLiteral("Wiedergabe"));
  Play->setShowsToggle(false);
  Play_on->setAccessibleName(QStringLiteral("Wiedergabe"));
  Play_on->setShowsToggle(true);
  Pause->setAccessibleName(QStringLiteral("Pause"));
  Pause->setShowsToggle(false);
  Pause_on->setAccessibleName(QStringLiteral("Pause"));
  Pause_on->setShowsToggle(true);
  Stop->setAccessibleName(QStringLiteral("Stopp"));
  Zuruck->setAccessibleName(QStringLiteral("Zurück"));
  Weiter->setAccessibleName(QStringLiteral("Vor"));
  Open->setAccessibleName(QStringLiteral("Öffnen"));
  minimizeBtn->setAccessibleName(QStringLiteral("Minimieren"));
  CloseBtn->setAccessibleName(QStringLiteral("Schließen"));
  CloseBtn->setActsAsButton(true);
  SwitchLevel->setAccessibleName(QStringLiteral("Positionsregler"));
  SwitchVol->setAccessibleName(QStringLiteral("Lautstärkeregler"));
  Dot->setAccessibleName(QStringLiteral("Startposition bearbeiten"));

  Slider1->setAccessibleName(QStringLiteral("Position"));
  Slider2->setAccessibleName(QStringLiteral("Lautstärke"));
  Progress->setAccessibleName(QStringLiteral("Fortschritt"));
  Quorvi->setAccessibleName(QStringLiteral("Quorvi"));
  ByteProg->setAccessibleName(QStringLiteral("Abspielposition in Millisekunden"));
  optBtn->setAccessibleName(QStringLiteral("Optionen"));

  HintergrImg->setAccessibleName(QStringLiteral("Hintergrund"));
  Leiste->setAccessibleName(QStringLiteral("Skala"));
  VolLev->setAccessibleName(QStringLiteral("Lautstärke und Fortschritt"));
  Tamblo->setAccessibleName(QStringLiteral("Logo"));
  Display->setAccessibleName(QStringLiteral("Video"));
  Stern->setAccessibleName(QStringLiteral("Sternenfeld"));
}
