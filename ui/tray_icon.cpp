// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/tray_icon.h"

#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <utility>

#include "ui/skin.h"

namespace {

// Connects a QSystemTrayIcon to the toolkit-free rules in TrayIconCore. Activations from Qt become
// notifications for the core, which acts on the application through the TrayHost. The core asks
// for tray availability through a callback into this object, so the probe can be replaced after
// construction.
QIcon programIcon(const Skin& skin) {
  const QIcon icon = skin.programIcon();
  // Without pictures of its own the icon shows the application's.
  return icon.isNull() ? QApplication::windowIcon() : icon;
}

}  // namespace

TrayIcon::TrayIcon(const Skin& skin, TrayHost& host, QObject* parent)
    : QObject(parent),
      icon_(this),
      availabilityProbe_(&QSystemTrayIcon::isSystemTrayAvailable),
      core_(host, [this] { return trayAvailable(); }) {
  icon_.setIcon(programIcon(skin));
  icon_.setToolTip(QString::fromLatin1(kHint));
  connect(&icon_, &QSystemTrayIcon::activated, this, &TrayIcon::handleActivation);
}

TrayIcon::~TrayIcon() {
  // The core goes inactive first, so a notification arriving while the icon is hidden does
  // nothing.
  core_.remove();
  icon_.hide();
}

void TrayIcon::setActive(bool on) {
  core_.setActive(on);
  // Shown also where no tray exists yet: Qt adds the icon when a tray appears later.
  icon_.setVisible(on);
}

bool TrayIcon::minimizeCommand() {
  return core_.minimizeCommand();
}

void TrayIcon::setTrayAvailabilityProbe(std::function<bool()> probe) {
  availabilityProbe_ = std::move(probe);
}

bool TrayIcon::trayAvailable() const {
  // An empty probe counts as no tray, which keeps the core from hiding the application.
  return availabilityProbe_ && availabilityProbe_();
}

void TrayIcon::handleActivation(QSystemTrayIcon::ActivationReason reason) {
  switch (reason) {
    case QSystemTrayIcon::Trigger:
      core_.notify(TrayNotification::LeftRelease);
      break;
    // Order matters: the release restores only what is already hidden. If the application was
    // hidden beforehand, the double-click does nothing and the release shows it.
    case QSystemTrayIcon::DoubleClick:
      core_.notify(TrayNotification::LeftDoubleClick);
      core_.notify(TrayNotification::LeftRelease);
      break;
    case QSystemTrayIcon::Context:
      core_.notify(TrayNotification::RightRelease);
      break;
    case QSystemTrayIcon::MiddleClick:
      core_.notify(TrayNotification::MiddleRelease);
      break;
    case QSystemTrayIcon::Unknown:
      break;
  }
}
