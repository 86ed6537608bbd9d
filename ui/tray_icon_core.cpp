// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/tray_icon_core.h"

#include <utility>

// Decides what a tray notification does and carries it out on the host. Clicks enter through
// notify, which picks an action from the shown flag, while minimize commands enter through
// minimizeCommand; both hide through hideApplication. The shown flag ties them together, since it
// changes only after the host calls have returned.
TrayAction trayClickAction(TrayNotification notification, bool applicationShown) {
  switch (notification) {
    case TrayNotification::LeftRelease:
      return applicationShown ? TrayAction::None : TrayAction::Restore;
    case TrayNotification::LeftDoubleClick:
      return applicationShown ? TrayAction::Hide : TrayAction::None;
    case TrayNotification::PointerMove:
    case TrayNotification::LeftPress:
    case TrayNotification::RightPress:
    case TrayNotification::RightRelease:
    case TrayNotification::RightDoubleClick:
    case TrayNotification::MiddlePress:
    case TrayNotification::MiddleRelease:
    case TrayNotification::MiddleDoubleClick:
    case TrayNotification::KeyboardSelect:
      return TrayAction::None;
  }
  return TrayAction::None;
}

TrayIconCore::TrayIconCore(TrayHost& host, std::function<bool()> trayAvailable)
    : host_(host), trayAvailable_(std::move(trayAvailable)) {}

// Deactivating leaves the hook flag set; only remove() clears it.
void TrayIconCore::setActive(bool on) {
  if (on) {
    hookInstalled_ = true;
  }
  active_ = on;
}

TrayAction TrayIconCore::notify(TrayNotification notification) {
  if (!active_) {
    return TrayAction::None;
  }
  const TrayAction action = trayClickAction(notification, applicationShown_);
  switch (action) {
    case TrayAction::Hide:
      hideApplication();
      break;
    case TrayAction::Restore:
      restoreApplication();
      break;
    case TrayAction::None:
      break;
  }
  return action;
}

bool TrayIconCore::minimizeCommand() {
  // hiding_ turns away the command that the host's own minimizing may send back here, which would
  // otherwise start a second hide inside the first.
  if (!active_ || !hookInstalled_ || !applicationShown_ || hiding_ || !trayAvailable_()) {
    return false;
  }
  hideApplication();
  // hideApplication asks for the tray again and may give up, so the flag tells whether it really
  // hid.
  return !applicationShown_;
}

void TrayIconCore::hideApplication() {
  if (!trayAvailable_()) {
    return;
  }
  // Cleared on every way out, also when the host throws.
  struct HidingGuard {
    bool& flag;
    explicit HidingGuard(bool& f) : flag(f) { flag = true; }
    ~HidingGuard() { flag = false; }
    HidingGuard(const HidingGuard&) = delete;
    HidingGuard& operator=(const HidingGuard&) = delete;
  } guard(hiding_);
  // After a minimize command the window is usually minimized already, and only the task bar entry
  // is left to hide.
  if (!host_.isMinimized()) {
    host_.minimizeApplication();
  }
  host_.hideTaskbarEntry();
  // Set last: if a host call throws, the application still counts as shown.
  applicationShown_ = false;
}

void TrayIconCore::restoreApplication() {
  host_.showTaskbarEntry();
  host_.restoreApplication();
  host_.showMainWindow();
  applicationShown_ = true;
}

void TrayIconCore::remove() {
  active_ = false;
  hookInstalled_ = false;
}
