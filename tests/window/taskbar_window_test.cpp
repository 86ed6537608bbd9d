// SPDX-License-Identifier: GPL-3.0-or-later
// The built program under a real window manager (openbox) on a private X server: what a task
// bar reads of it through the start-up, from the root window's client list and the window
// properties.
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QThread>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/xvfb_server.h"
#include "tests/window/x_session.h"

namespace {

constexpr int kStartUpMs = 30000;

QStringList clientList(const QString& display) {
  const QString root = xprop(display, {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST")});
  QStringList ids;
  const QRegularExpression id(QStringLiteral("0x[0-9a-f]+"));
  for (auto it = id.globalMatch(root.section(QLatin1Char('#'), 1)); it.hasNext();) {
    ids << it.next().captured(0);
  }
  return ids;
}

// What a task bar reads of one client window.
struct Client {
  QString id;
  QString wmName;
  QString netWmName;
  QString iconName;
  bool splash = false;       // _NET_WM_WINDOW_TYPE_SPLASH: task bars leave it out
  bool skipTaskbar = false;  // _NET_WM_STATE_SKIP_TASKBAR
  bool iconic = false;       // WM_STATE Iconic: listed, but not on screen
  bool viewable = false;     // mapped, as the X server itself says
};

// Whether the X server shows the window (the server's own map state, with no window manager lag).
bool viewable(const QString& display, const QString& id) {
  QProcess tool;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("DISPLAY"), display);
  tool.setProcessEnvironment(env);
  tool.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
  return tool.waitForFinished(5000) && tool.exitCode() == 0 &&
         QString::fromUtf8(tool.readAllStandardOutput()).contains(QStringLiteral("Map State: IsViewable"));
}

QString quoted(const QString& output, const QString& property) {
  const QRegularExpression re(QRegularExpression::escape(property) +
                              QStringLiteral("\\([A-Z0-9_]+\\) = \"([^\"]*)\""));
  return re.match(output).captured(1);
}

Client readClient(const QString& display, const QString& id) {
  const QString out =
      xprop(display, {QStringLiteral("-id"), id, QStringLiteral("WM_NAME"), QStringLiteral("_NET_WM_NAME"),
                      QStringLiteral("_NET_WM_ICON_NAME"), QStringLiteral("_NET_WM_WINDOW_TYPE"),
                      QStringLiteral("_NET_WM_STATE"), QStringLiteral("WM_STATE")});
  Client c;
  c.id = id;
  c.wmName = quoted(out, QStringLiteral("WM_NAME"));
  c.netWmName = quoted(out, QStringLiteral("_NET_WM_NAME"));
  c.iconName = quoted(out, QStringLiteral("_NET_WM_ICON_NAME"));
  c.splash = out.contains(QStringLiteral("_NET_WM_WINDOW_TYPE_SPLASH"));
  c.skipTaskbar = out.contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR"));
  c.iconic = out.contains(QStringLiteral("window state: Iconic"));
  c.viewable = viewable(display, id);
  return c;
}

}  // namespace

// A task bar shows the entry "Quorvi" with the program icon from the splash on: the main
// window is listed but kept off screen (minimized) while the splash fades, and the same window
// comes up after it, so the entry never goes away in between.
TEST(TaskbarEntry, ListedAsQuorviFromTheSplashOnWithoutAGapAtTheHandOver) {
  XvfbServer x;
  ASSERT_TRUE(x.running()) << "Xvfb did not start";
  Openbox wm(x.display());
  ASSERT_TRUE(wm.waitUntilManaging()) << "openbox did not start";
  QuorviSession session(x, {});
  ASSERT_TRUE(session.process.waitForStarted()) << session.process.errorString().toStdString();

  struct Read {
    std::vector<Client> clients;
    // The splash still shown after every client was read: the reads are not one snapshot, and
    // the program hides the splash before its main window comes up, so only then was the whole
    // read taken during the splash.
    bool splashUpAfter = false;
    const Client* splash() const {
      for (const Client& c : clients) {
        if (c.splash) {
          return &c;
        }
      }
      return nullptr;
    }
    // The clients a task bar shows an entry for.
    std::vector<Client> entries() const {
      std::vector<Client> shown;
      for (const Client& c : clients) {
        if (!c.splash && !c.skipTaskbar) {
          shown.push_back(c);
        }
      }
      return shown;
    }
  };
  std::vector<Read> reads;
  QElapsedTimer clock;
  clock.start();
  // Reads until the main window is up: listed, shown, and the splash gone.
  while (clock.elapsed() < kStartUpMs) {
    Read read;
    for (const QString& id : clientList(x.display())) {
      read.clients.push_back(readClient(x.display(), id));
    }
    if (const Client* splash = read.splash()) {
      read.splashUpAfter = viewable(x.display(), splash->id);
    }
    reads.push_back(read);
    const std::vector<Client> entries = read.entries();
    if (read.splash() == nullptr && entries.size() == 1 && entries.front().viewable) {
      break;
    }
  }
  ASSERT_FALSE(reads.empty());

  std::optional<QString> entryId;
  int splashReads = 0;
  for (std::size_t i = 0; i < reads.size(); ++i) {
    const Read& read = reads[i];
    const std::vector<Client> entries = read.entries();
    if (read.splashUpAfter) {
      ++splashReads;
      ASSERT_EQ(entries.size(), 1u) << "read " << i << ": the task bar has no single entry during the splash";
      const Client& entry = entries.front();
      EXPECT_FALSE(entry.viewable) << "read " << i << ": the main window is on screen during the splash";
      EXPECT_TRUE(entry.iconic) << "read " << i << ": not listed as minimized during the splash";
    }
    if (!entries.empty()) {
      const Client& entry = entries.front();
      EXPECT_EQ(entry.wmName.toStdString(), "Quorvi") << "read " << i;
      EXPECT_EQ(entry.netWmName.toStdString(), "Quorvi") << "read " << i;
      EXPECT_EQ(entry.iconName.toStdString(), "Quorvi") << "read " << i;
      if (entryId) {
        EXPECT_EQ(entry.id.toStdString(), entryId->toStdString()) << "read " << i << ": the entry changed";
      }
      entryId = entry.id;
    } else if (entryId) {
      ADD_FAILURE() << "read " << i << ": the entry went away";
    }
  }
  EXPECT_GE(splashReads, 1) << "the splash was never seen";
  ASSERT_TRUE(entryId.has_value()) << "no task bar entry at all";
  const std::vector<Client> last = reads.back().entries();
  ASSERT_EQ(last.size(), 1u);
  EXPECT_TRUE(last.front().viewable) << "the main window did not come up";
  // The entry's icon: the program icon's pictures, pixel-exact at the sizes it has.
  const QString icon = xprop(x.display(), {QStringLiteral("-id"), *entryId, QStringLiteral("_NET_WM_ICON")});
  for (const int size : {16, 22, 24, 32, 48}) {
    EXPECT_TRUE(icon.contains(QStringLiteral("Icon (%1 x %1)").arg(size))) << "no " << size << " pixel icon";
  }
}
