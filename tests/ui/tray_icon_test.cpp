// SPDX-License-Identifier: GPL-3.0-or-later
#include <QIcon>
#include <QImage>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui/skin.h"
#include "ui/tray_icon.h"
#include "ui/tray_icon_core.h"

namespace {

using N = TrayNotification;
using Actions = std::vector<std::string>;

// A main window that records what the tray asks of it and keeps its minimized state.
class RecordingHost : public TrayHost {
 public:
  // The flag is public so that a test can set it directly to stand for a window minimized by other
  // means; that leaves no "minimize" entry in the list.
  bool isMinimized() const override { return minimized; }
  void minimizeApplication() override {
    actions.push_back("minimize");
    // Set before the callback runs, so a minimize command nested inside it already finds the
    // window minimized, as it would with a real one.
    minimized = true;
    // A real window reports its own minimizing as a minimize command.
    if (onMinimized) {
      // Calling an empty std::function throws, hence the check; the callback stays empty unless a
      // test assigns it.
      onMinimized();
    }
  }
  void hideTaskbarEntry() override { actions.push_back("hideTaskbar"); }
  void showTaskbarEntry() override { actions.push_back("showTaskbar"); }
  void restoreApplication() override {
    actions.push_back("restore");
    minimized = false;
  }
  void showMainWindow() override { actions.push_back("showWindow"); }

  bool minimized = false;
  // Holds the requests in call order. Tests compare the whole list, so a repeated, missing or
  // reordered request fails; isMinimized is a query and is not recorded.
  Actions actions;
  std::function<void()> onMinimized;
};

const Actions kHide{"minimize", "hideTaskbar"};
// The task bar entry comes back before the window is restored, and showing the window comes last.
const Actions kRestore{"showTaskbar", "restore", "showWindow"};

// Concatenates in the given order: join({kHide, kRestore}) gives minimize, hideTaskbar,
// showTaskbar, restore, showWindow.
Actions join(std::initializer_list<Actions> parts) {
  Actions all;
  for (const Actions& part : parts) {
    all.insert(all.end(), part.begin(), part.end());
  }
  return all;
}

}  // namespace

// Each row feeds raw notifications to a fresh core. A left release restores a hidden window and
// does nothing to a shown one, while a left double-click hides a shown window. A double-click
// while hidden therefore restores on the first release, hides on the double-click and restores on
// the closing release: 3 + 2 + 3 = 8 actions.
TEST(TrayClickTable, SequencesOfNotificationsEndInTheExpectedState) {
  struct Case {
    const char* name;
    bool shownBefore;
    std::vector<N> sequence;
    bool shownAfter;
    Actions actions;
  };
  const std::vector<N> click{N::LeftPress, N::LeftRelease};
  // The second press of a double-click arrives as LeftDoubleClick in place of another LeftPress,
  // and it has a release of its own.
  const std::vector<N> doubleClick{N::LeftPress, N::LeftRelease, N::LeftDoubleClick, N::LeftRelease};
  const Case cases[] = {
      {"click while shown", true, click, true, {}},
      {"click while hidden restores", false, click, true, kRestore},
      {"double-click while shown: hidden, then back with the closing release", true, doubleClick, true,
       join({kHide, kRestore})},
      {"double-click while hidden: back, hidden, back", false, doubleClick, true,
       join({kRestore, kHide, kRestore})},
      {"lone double-click while shown hides", true, {N::LeftDoubleClick}, false, kHide},
      {"lone double-click while hidden does nothing", false, {N::LeftDoubleClick}, false, {}},
      {"press alone while hidden", false, {N::LeftPress}, false, {}},
      {"right click while hidden", false, {N::RightPress, N::RightRelease, N::RightDoubleClick}, false, {}},
      {"right click while shown", true, {N::RightPress, N::RightRelease, N::RightDoubleClick}, true, {}},
      {"middle click while hidden",
       false,
       {N::MiddlePress, N::MiddleRelease, N::MiddleDoubleClick},
       false,
       {}},
      {"middle double-click while shown", true, {N::MiddleDoubleClick}, true, {}},
      {"keyboard choice while hidden", false, {N::KeyboardSelect}, false, {}},
      {"pointer over the icon while hidden", false, {N::PointerMove}, false, {}},
  };
  for (const Case& c : cases) {
    RecordingHost host;
    TrayIconCore core(host, [] { return true; });
    core.setActive(true);
    // A new core counts the window as shown, so hidden rows hide it first; clearing the list keeps
    // that setup out of the expected actions.
    if (!c.shownBefore) {
      core.hideApplication();
      host.actions.clear();
    }
    ASSERT_EQ(core.applicationShown(), c.shownBefore) << c.name;
    for (N n : c.sequence) {
      core.notify(n);
    }
    EXPECT_EQ(core.applicationShown(), c.shownAfter) << c.name;
    EXPECT_EQ(host.actions, c.actions) << c.name;
    // The window's own state must agree with the core's: hidden means minimized, shown means
    // restored.
    EXPECT_EQ(host.minimized, !c.shownAfter) << c.name;
  }
}

TEST(TrayIconCore, HidingAnAlreadyMinimizedWindowOnlyRemovesTheTaskbarEntry) {
  RecordingHost host;
  host.minimized = true;
  TrayIconCore core(host, [] { return true; });
  core.setActive(true);
  core.hideApplication();
  EXPECT_EQ(host.actions, Actions{"hideTaskbar"});
  EXPECT_FALSE(core.applicationShown());
}

TEST(TrayIconCore, AnInactiveIconDoesNothing) {
  RecordingHost host;
  TrayIconCore core(host, [] { return true; });
  // setActive was not called, so this also pins that a new core starts inactive. The double-click
  // would hide the shown window if the core were active.
  for (N n : {N::LeftPress, N::LeftRelease, N::LeftDoubleClick, N::LeftRelease, N::RightRelease,
              N::MiddleRelease, N::KeyboardSelect}) {
    EXPECT_EQ(core.notify(n), TrayAction::None);
  }
  EXPECT_FALSE(core.minimizeCommand());
  EXPECT_TRUE(host.actions.empty());
  EXPECT_TRUE(core.applicationShown());
  EXPECT_FALSE(core.hookInstalled());
}

// minimizeCommand returns true only when that call took the window to the tray. The steps share
// one host and core, so each depends on the state left by the one before.
TEST(TrayIconCore, AutoHidesAMinimizeCommandOnlyWhileActive) {
  RecordingHost host;
  TrayIconCore core(host, [] { return true; });

  // Before the hand-over a minimize stays a minimize with its task bar entry.
  host.minimized = true;
  EXPECT_FALSE(core.minimizeCommand());
  EXPECT_TRUE(host.actions.empty());
  host.minimized = false;

  core.setActive(true);
  EXPECT_TRUE(core.hookInstalled());
  host.minimized = true;  // the command has minimized the window already
  EXPECT_TRUE(core.minimizeCommand());
  // The window was minimized beforehand, so the core asks only for the task bar entry to go,
  // without a second "minimize".
  EXPECT_EQ(host.actions, Actions{"hideTaskbar"});
  EXPECT_FALSE(core.applicationShown());

  // Already in the tray: a further command changes nothing; a click brings it all back.
  host.actions.clear();
  EXPECT_FALSE(core.minimizeCommand());
  EXPECT_TRUE(host.actions.empty());
  // A release without its press is enough to restore; it also clears host.minimized through
  // restoreApplication.
  core.notify(N::LeftRelease);
  EXPECT_EQ(host.actions, kRestore);
  EXPECT_TRUE(core.applicationShown());

  // Deactivated: the hook stays, but it no longer hides.
  core.setActive(false);
  host.actions.clear();
  host.minimized = true;
  EXPECT_FALSE(core.minimizeCommand());
  EXPECT_TRUE(host.actions.empty());
  EXPECT_TRUE(core.hookInstalled());
}

TEST(TrayIconCore, HidingMinimizesOnceEvenWhenTheWindowReportsItsOwnMinimize) {
  RecordingHost host;
  TrayIconCore core(host, [] { return true; });
  core.setActive(true);
  // Starts as true so that the test also fails if the callback never runs.
  bool nestedHid = true;
  // Runs inside minimizeApplication, while the hide begun by the double-click is still under way.
  // If the nested command hid as well, "hideTaskbar" would appear twice.
  host.onMinimized = [&] { nestedHid = core.minimizeCommand(); };
  core.notify(N::LeftDoubleClick);
  EXPECT_FALSE(nestedHid);
  EXPECT_EQ(host.actions, kHide);
  EXPECT_FALSE(core.applicationShown());
}

TEST(TrayIconCore, WithoutATrayTheWindowIsNeverHidden) {
  RecordingHost host;
  bool trayThere = false;
  // Captures by reference, so changing trayThere later changes the probe's answer.
  TrayIconCore core(host, [&] { return trayThere; });
  core.setActive(true);

  host.minimized = true;
  EXPECT_FALSE(core.minimizeCommand());
  core.notify(N::LeftDoubleClick);
  // The third way to hide, after the minimize command and the double-click; with no tray all three
  // must leave the host untouched.
  core.hideApplication();
  EXPECT_TRUE(host.actions.empty());
  EXPECT_TRUE(core.applicationShown());

  // A tray that appears later takes the next minimize.
  trayThere = true;
  // No new setActive call is made, so the core has to ask the probe again instead of keeping its
  // earlier answer.
  EXPECT_TRUE(core.minimizeCommand());
  EXPECT_EQ(host.actions, Actions{"hideTaskbar"});
}

namespace {

Skin iconSkin() {
  Skin skin;
  for (const int size : {16, 32}) {
    QImage icon(size, size, QImage::Format_ARGB32);
    // This QImage constructor leaves the pixels uninitialized, so the fill is needed for defined
    // content.
    icon.fill(Qt::green);
    skin.icons.push_back(icon);
  }
  return skin;
}

}  // namespace

TEST(TrayIcon, ShowsTheProgramIconWithItsHintOnlyOnceActive) {
  RecordingHost host;
  TrayIcon tray(iconSkin(), host);
  EXPECT_EQ(tray.systemTrayIcon().toolTip(), QStringLiteral("Quorvi"));
  const QList<QSize> sizes = tray.systemTrayIcon().icon().availableSizes();
  EXPECT_TRUE(sizes.contains(QSize(32, 32)));
  EXPECT_TRUE(sizes.contains(QSize(16, 16)));
  EXPECT_FALSE(tray.isActive());
  EXPECT_FALSE(tray.systemTrayIcon().isVisible());

  // Replaces the real check so that the result does not depend on the desktop running the test.
  // With a tray reported as present, only the inactive state can explain why the double-click does
  // nothing.
  tray.setTrayAvailabilityProbe([] { return true; });
  tray.handleActivation(QSystemTrayIcon::DoubleClick);
  EXPECT_TRUE(host.actions.empty());

  tray.setActive(true);
  EXPECT_TRUE(tray.isActive());
  EXPECT_TRUE(tray.systemTrayIcon().isVisible());
}

// Trigger plays the part of a click. Only the end state is compared, not the actions, so a
// double-click must leave the window shown whether or not a closing Trigger follows; that extra
// Trigger finds a shown window and changes nothing.
TEST(TrayIcon, QtActivationSequencesFollowTheClickRules) {
  using R = QSystemTrayIcon::ActivationReason;
  struct Case {
    const char* name;
    bool shownBefore;
    std::vector<R> reasons;
    bool shownAfter;
  };
  const Case cases[] = {
      {"single click while shown", true, {R::Trigger}, true},
      {"single click while hidden", false, {R::Trigger}, true},
      // Qt reports a double-click as a click followed by the double-click, without its release.
      {"double-click while shown", true, {R::Trigger, R::DoubleClick}, true},
      {"double-click while hidden", false, {R::Trigger, R::DoubleClick}, true},
      // A platform that reports the closing release too ends the same way.
      {"double-click with its release while shown", true, {R::Trigger, R::DoubleClick, R::Trigger}, true},
      {"double-click with its release while hidden", false, {R::Trigger, R::DoubleClick, R::Trigger}, true},
      {"context click while hidden", false, {R::Context}, false},
      {"middle click while hidden", false, {R::MiddleClick}, false},
      {"unknown while hidden", false, {R::Unknown}, false},
  };
  for (const Case& c : cases) {
    RecordingHost host;
    TrayIcon tray(iconSkin(), host);
    tray.setTrayAvailabilityProbe([] { return true; });
    tray.setActive(true);
    if (!c.shownBefore) {
      host.minimized = true;  // minimized from the task bar, then taken to the tray
      // The assertion ends the whole test if the setup fails, so no row runs against a window that
      // is not in the tray.
      ASSERT_TRUE(tray.minimizeCommand()) << c.name;
    }
    for (R reason : c.reasons) {
      tray.handleActivation(reason);
    }
    EXPECT_EQ(tray.applicationShown(), c.shownAfter) << c.name;
    EXPECT_EQ(host.minimized, !c.shownAfter) << c.name;
  }
}

// The icon is active here, so the refusal comes from the probe alone. The empty action list means
// the task bar entry stays, which leaves the user a way back to the window.
TEST(TrayIcon, WithoutATrayAMinimizeOnlyMinimizes) {
  RecordingHost host;
  TrayIcon tray(iconSkin(), host);
  tray.setTrayAvailabilityProbe([] { return false; });
  tray.setActive(true);
  host.minimized = true;
  EXPECT_FALSE(tray.minimizeCommand());
  EXPECT_TRUE(host.actions.empty());
  EXPECT_TRUE(tray.applicationShown());
}
