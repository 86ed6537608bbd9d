// SPDX-License-Identifier: GPL-3.0-or-later
// The built program as a screen reader meets it: over AT-SPI, on a private session bus with the
// desktop's accessibility bus (at-spi2-core) started on demand, while the program plays on a
// private X server.
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QTemporaryDir>
#include <algorithm>
#include <map>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/media_files.h"
#include "tests/support/skin_colours.h"
#include "tests/support/xvfb_server.h"
#include "tests/window/x_session.h"

namespace {

// The window's place on the private screen. Screen readings are cut to this rectangle, so the
// indicator points below count from the window's own corner.
constexpr QPoint kWindowPlace(442, 205);
constexpr QSize kWindowSize(443, 243);
constexpr QPoint kPlayIndicator(22, 37);   // lit green on Play_on
constexpr QPoint kPauseIndicator(65, 37);  // lit orange on Pause_on
// Starting has the longest limit, as the program and its window must come up. A reaction of the
// running player gets less, and a single bus call the least.
constexpr int kStartTimeoutMs = 30000;
constexpr int kReactTimeoutMs = 10000;
constexpr int kCallTimeoutMs = 5000;

// AT-SPI state bits (atspi-constants.h): the object is shown, and may be shown.
constexpr int kStateShowing = 25;
constexpr int kStateVisible = 30;
constexpr int kStateEnabled = 8;
constexpr int kStateChecked = 4;

// A session bus of the test's own (dbus-daemon with the session configuration, so the
// accessibility bus launcher is started on demand). Ended with the test; the launcher and its
// bus leave when their session bus goes.
class PrivateSessionBus {
 public:
  // The daemon stays in the foreground, so the process held here is the daemon itself and can be
  // ended later. It prints its address on the first line of output, and its socket goes into the
  // temporary directory.
  PrivateSessionBus() {
    daemon_.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address"),
                   QStringLiteral("--address=unix:dir=") + dir_.path()});
    // If the daemon does not start or prints nothing in time, the address stays empty, which the
    // tests check before going on.
    if (daemon_.waitForStarted() && daemon_.waitForReadyRead(kCallTimeoutMs)) {
      address_ = QString::fromUtf8(daemon_.readLine().trimmed());
    }
  }
  ~PrivateSessionBus() {
    daemon_.terminate();
    // Asks politely first and kills only after the time limit. Waiting for the end in both cases
    // keeps the daemon from outliving the object.
    if (!daemon_.waitForFinished(kCallTimeoutMs)) {
      daemon_.kill();
      daemon_.waitForFinished();
    }
  }
  QString address() const { return address_; }

 private:
  // Declared before the process and so destroyed after it, which keeps the socket's directory in
  // place while the daemon lives.
  QTemporaryDir dir_;
  QProcess daemon_;
  QString address_;
};

// An object on the bus is found by two parts, the bus name of the program that owns it and the
// path within that program.
struct Ref {
  QString service;
  QString path;
};

QDBusMessage call(QDBusConnection& bus, const Ref& at, const QString& interface, const QString& method,
                  const QVariantList& args = {}) {
  QDBusMessage message = QDBusMessage::createMethodCall(at.service, at.path, interface, method);
  message.setArguments(args);
  // Blocks until the answer or the time limit. A failure comes back as a message of another type
  // than ReplyMessage, which callers have to check before they use the arguments.
  return bus.call(message, QDBus::Block, kCallTimeoutMs);
}

// The reply is an array of pairs, each a bus name and an object path. A failed call gives an empty
// list, so an object that vanishes while the tree is being read does not stop the walk.
std::vector<Ref> childrenOf(QDBusConnection& bus, const Ref& at) {
  const QDBusMessage reply =
      call(bus, at, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetChildren"));
  std::vector<Ref> result;
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
    return result;
  }
  const QDBusArgument array = reply.arguments().constFirst().value<QDBusArgument>();
  array.beginArray();
  while (!array.atEnd()) {
    QString service;
    QDBusObjectPath path;
    // Each pair is a structure of its own and has to be opened and closed around its two fields,
    // or reading the array gets out of step.
    array.beginStructure();
    array >> service >> path;
    array.endStructure();
    result.push_back({service, path.path()});
  }
  array.endArray();
  return result;
}

QVariant property(QDBusConnection& bus, const Ref& at, const QString& interface, const QString& name) {
  const QDBusMessage reply = call(bus, at, QStringLiteral("org.freedesktop.DBus.Properties"),
                                  QStringLiteral("Get"), {interface, name});
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
    return {};
  }
  // The value of a property comes wrapped in a D-Bus variant, which is taken off here. On failure
  // the caller gets an empty QVariant, which turns into an empty string or 0.
  return reply.arguments().constFirst().value<QDBusVariant>().variant();
}

// A copy of what an object said when asked. The flags do not follow later changes, so a new state
// has to be read again.
struct Node {
  Ref ref;
  QString name;
  QString role;
  bool showing = false;
  bool enabled = false;
  bool checked = false;
};

Node describe(QDBusConnection& bus, const Ref& at) {
  Node node;
  node.ref = at;
  node.name =
      property(bus, at, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("Name")).toString();
  const QDBusMessage role =
      call(bus, at, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetRoleName"));
  // value(0) gives an empty variant when the reply has no arguments, so a failed call leaves the
  // role empty.
  node.role = role.arguments().value(0).toString();
  const QDBusMessage state =
      call(bus, at, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetState"));
  QList<uint> bits;
  if (!state.arguments().isEmpty()) {
    state.arguments().constFirst().value<QDBusArgument>() >> bits;
  }
  // The states come as 32-bit words. Bit 25 is in word 0 under the mask 1 << 25, and a bit 35
  // would be bit 3 of word 1. The size check makes a missing word read as not set.
  const auto has = [&bits](int bit) {
    return bits.size() > bit / 32 && (bits[bit / 32] & (1u << (bit % 32))) != 0;
  };
  // Both bits are required, as an object can be meant to be visible while something above it is
  // hidden.
  node.showing = has(kStateShowing) && has(kStateVisible);
  node.enabled = has(kStateEnabled);
  node.checked = has(kStateChecked);
  return node;
}

// Every object below `root`, depth first.
void collect(QDBusConnection& bus, const Ref& root, int depth, std::vector<Node>& out) {
  // The depth counts the levels below the children: 0 lists the children only, and 2 goes on to
  // their grandchildren. The limit also bounds the time, since each object costs several blocking
  // calls.
  for (const Ref& child : childrenOf(bus, root)) {
    out.push_back(describe(bus, child));
    if (depth > 0) {
      collect(bus, child, depth - 1, out);
    }
  }
}

}  // namespace

// The controls carry their German names and roles; of the two pictures of each pair one is
// shown; pressing "Pause" through the bus pauses the player as a click would.
TEST(RealAccessibility, ScreenReadersFindThePlayersControlsAndPressThem) {
  // The bus, the X server and the directory are created before the player and so destroyed after
  // it. The program never loses what it runs on while it is still alive.
  PrivateSessionBus session;
  ASSERT_FALSE(session.address().isEmpty()) << "dbus-daemon did not start";
  XvfbServer x;
  ASSERT_TRUE(x.running()) << "Xvfb did not start";
  QTemporaryDir dir;
  // The 20 seconds return below as the progress bar's maximum of 20000 milliseconds.
  const QString song = writeToneWav(dir.path(), QStringLiteral("ton.wav"), 20.0);

  QProcessEnvironment onTheBus;
  onTheBus.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), session.address());
  // Makes Qt offer its accessibility tree without a screen reader having announced itself on the
  // bus.
  onTheBus.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
  std::optional<QuorviSession> player;
  player.emplace(x, QStringList{song}, onTheBus);
  ASSERT_TRUE(player->process.waitForStarted());
  const auto window = [&] { return player->screen.read(QRect(kWindowPlace, kWindowSize)); };
  const QImage up = pollScreen(kStartTimeoutMs, window,
                               [](const QImage& w) { return isLitGreen(w.pixel(kPlayIndicator)); });
  ASSERT_TRUE(isLitGreen(up.pixel(kPlayIndicator))) << "the window did not come up playing";

  QDBusConnection sessionBus =
      QDBusConnection::connectToBus(session.address(), QStringLiteral("test-session"));
  ASSERT_TRUE(sessionBus.isConnected());
  // The accessibility objects live on a second bus. Its address is asked for on the session bus,
  // and the call also starts the launcher that answers it.
  const QDBusMessage addressReply =
      call(sessionBus, {QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus")},
           QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
  ASSERT_EQ(addressReply.type(), QDBusMessage::ReplyMessage) << addressReply.errorMessage().toStdString();
  QDBusConnection a11y = QDBusConnection::connectToBus(addressReply.arguments().value(0).toString(),
                                                       QStringLiteral("test-a11y"));
  ASSERT_TRUE(a11y.isConnected());

  // The program registers with the desktop's registry once its bridge is up.
  const Ref desktop{QStringLiteral("org.a11y.atspi.Registry"),
                    QStringLiteral("/org/a11y/atspi/accessible/root")};
  std::vector<Node> nodes;
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < kReactTimeoutMs) {
    // Each round reads the tree afresh, since the program may register or fill its tree between
    // two rounds. "Stopp" serves as the sign that the controls have arrived.
    nodes.clear();
    for (const Ref& app : childrenOf(a11y, desktop)) {
      collect(a11y, app, 2, nodes);
    }
    if (std::any_of(nodes.begin(), nodes.end(),
                    [](const Node& n) { return n.name == QStringLiteral("Stopp"); })) {
      break;
    }
    QThread::msleep(200);
  }
  // Names are not unique, as the two pictures of a pair share one, so each name leads to a list.
  std::map<QString, std::vector<Node>> byName;
  for (const Node& n : nodes) {
    byName[n.name].push_back(n);
  }
  // The lookup adds an empty list for an unknown name, so a missing control shows up as a count of
  // 0.
  const auto shownOnes = [&](const char* name) {
    std::vector<Node> shown;
    for (const Node& n : byName[QString::fromUtf8(name)]) {
      // The window is named after the program too; the controls are what counts here.
      if (n.showing && n.role != QStringLiteral("frame") && n.role != QStringLiteral("window")) {
        shown.push_back(n);
      }
    }
    return shown;
  };
  struct Expected {
    const char* name;
    const char* role;
  };
  const Expected expected[] = {
      {"Wiedergabe", "push button"},   {"Pause", "push button"},
      {"Stopp", "push button"},        {"Zurück", "push button"},
      {"Vor", "push button"},          {"Öffnen", "push button"},
      {"Minimieren", "push button"},   {"Schließen", "push button"},
      {"Fortschritt", "progress bar"}, {"Quorvi", "link"},
  };
  for (const Expected& e : expected) {
    const std::vector<Node> shown = shownOnes(e.name);
    // A count of 2 would mean that both pictures of a pair are shown at once. This check ends the
    // test on failure, which also makes it sound to take the first element here and further down.
    ASSERT_EQ(shown.size(), 1u) << e.name << " shown " << shown.size() << " times";
    EXPECT_EQ(shown[0].role, QString::fromUtf8(e.role)) << e.name;
    EXPECT_TRUE(shown[0].enabled) << e.name;
  }
  // The window itself is a frame named after the program.
  EXPECT_TRUE(std::any_of(nodes.begin(), nodes.end(), [](const Node& n) {
    return n.name == QStringLiteral("Quorvi") && n.role == QStringLiteral("frame") && n.showing;
  }));
  // The pairs are heard as switched on while their lit picture shows: playing, not paused.
  EXPECT_TRUE(shownOnes("Wiedergabe")[0].checked);
  // Reads the state gathered before the press, while the song was still playing.
  EXPECT_FALSE(shownOnes("Pause")[0].checked);
  // Present, though hidden until the user shows them.
  for (const char* hidden : {"Position", "Lautstärke", "Startposition"}) {
    EXPECT_FALSE(byName[QString::fromUtf8(hidden)].empty()) << hidden;
  }
  // The bar's value is the played time in milliseconds out of the length.
  const Ref bar = shownOnes("Fortschritt")[0].ref;
  // The tolerance of 50 milliseconds allows for a length that is not reported as exactly 20000.
  EXPECT_NEAR(
      property(a11y, bar, QStringLiteral("org.a11y.atspi.Value"), QStringLiteral("MaximumValue")).toDouble(),
      20000.0, 50.0);

  // Press "Pause": the player pauses, Pause_on lights up.
  const QDBusMessage pressed = call(a11y, shownOnes("Pause")[0].ref, QStringLiteral("org.a11y.atspi.Action"),
                                    QStringLiteral("DoAction"), {0});
  ASSERT_EQ(pressed.type(), QDBusMessage::ReplyMessage) << pressed.errorMessage().toStdString();
  // The result is read from the screen and not from the bus, so the press has to reach the player
  // and its picture, not just change an accessibility flag.
  const QImage paused = pollScreen(kReactTimeoutMs, window,
                                   [](const QImage& w) { return isLitOrange(w.pixel(kPauseIndicator)); });
  EXPECT_TRUE(isLitOrange(paused.pixel(kPauseIndicator))) << "the press did not pause";
  EXPECT_EQ(player->process.state(), QProcess::Running);
}

// The open dialog (Ctrl+O on the idle window) as a screen reader hears it: Qt's own labels and
// buttons in German like the program's texts, under a German and an English locale alike.
TEST(RealAccessibility, TheOpenDialogSpeaksGermanWhateverTheLocale) {
  // Each locale gets its own bus, X server and player, so nothing from the German round can help
  // the English one.
  for (const char* locale : {"de_DE.UTF-8", "en_US.UTF-8"}) {
    SCOPED_TRACE(locale);
    PrivateSessionBus session;
    ASSERT_FALSE(session.address().isEmpty()) << "dbus-daemon did not start";
    XvfbServer x;
    ASSERT_TRUE(x.running()) << "Xvfb did not start";
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), session.address());
    environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    environment.insert(QStringLiteral("LANG"), QString::fromLatin1(locale));
    // Takes the part before the dot, so "de_DE.UTF-8" becomes "de_DE".
    environment.insert(QStringLiteral("LANGUAGE"),
                       QString::fromLatin1(locale).section(QLatin1Char('.'), 0, 0));
    // LC_ALL outranks LANG and the single LC_ settings, so the locale of the machine running the
    // test cannot show through.
    environment.insert(QStringLiteral("LC_ALL"), QString::fromLatin1(locale));
    environment.insert(QStringLiteral("QT_QPA_PLATFORMTHEME"), QString());  // Qt's own dialog
    QuorviSession player(x, {}, environment);
    ASSERT_TRUE(player.process.waitForStarted());
    const auto window = [&] { return player.screen.read(QRect(kWindowPlace, kWindowSize)); };
    // Nothing is playing, so there is no lit indicator to wait for. A metal-coloured point of the
    // window shows that it is up before the key is sent.
    const QImage up =
        pollScreen(kStartTimeoutMs, window, [](const QImage& w) { return isMetal(w.pixel(200, 90)); });
    ASSERT_TRUE(isMetal(up.pixel(200, 90))) << "the window did not come up";
    ASSERT_TRUE(player.xdotool({QStringLiteral("key"), QStringLiteral("ctrl+o")}));

    // Qt keeps its connections by name. The locale in the name gives the second round a connection
    // to its own bus and not the one from the first.
    QDBusConnection sessionBus = QDBusConnection::connectToBus(
        session.address(), QStringLiteral("dialog-session-") + QLatin1String(locale));
    ASSERT_TRUE(sessionBus.isConnected());
    const QDBusMessage addressReply =
        call(sessionBus, {QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus")},
             QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    ASSERT_EQ(addressReply.type(), QDBusMessage::ReplyMessage) << addressReply.errorMessage().toStdString();
    QDBusConnection a11y = QDBusConnection::connectToBus(
        addressReply.arguments().value(0).toString(), QStringLiteral("dialog-a11y-") + QLatin1String(locale));
    ASSERT_TRUE(a11y.isConnected());
    const Ref desktop{QStringLiteral("org.a11y.atspi.Registry"),
                      QStringLiteral("/org/a11y/atspi/accessible/root")};
    const QStringList german = {QStringLiteral("Suchen in:"), QStringLiteral("Dateiname:"),
                                QStringLiteral("Dateien des Typs:"), QStringLiteral("Abbrechen")};
    QStringList names;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < kStartTimeoutMs) {
      std::vector<Node> nodes;
      for (const Ref& app : childrenOf(a11y, desktop)) {
        // Goes two levels deeper than the test of the main window, as the dialog's labels and
        // buttons may lie further down.
        collect(a11y, app, 4, nodes);
      }
      names.clear();
      for (const Node& n : nodes) {
        names << n.name;
      }
      // Waits for all four texts together, so a dialog that is only partly built does not end the
      // loop.
      if (std::all_of(german.begin(), german.end(), [&](const QString& g) { return names.contains(g); })) {
        break;
      }
      QThread::msleep(300);
    }
    for (const QString& text : german) {
      // The list is the one from the last round, so the message shows what the dialog really
      // offered.
      EXPECT_TRUE(names.contains(text))
          << text.toStdString() << " not among " << names.join(", ").toStdString();
    }
    // Finding the German texts does not rule out English ones beside them, so a half-translated
    // dialog is caught here.
    for (const char* english : {"Look in:", "File name:", "Files of type:", "Cancel"}) {
      EXPECT_FALSE(names.contains(QLatin1String(english))) << english;
    }
    // Gives up both named connections while this round's bus is still running, as the daemon ends
    // with the loop body.
    QDBusConnection::disconnectFromBus(QStringLiteral("dialog-session-") + QLatin1String(locale));
    QDBusConnection::disconnectFromBus(QStringLiteral("dialog-a11y-") + QLatin1String(locale));
  }
}
