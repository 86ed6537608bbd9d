// SPDX-License-Identifier: GPL-3.0-or-later
// The first start's end of a forwarded start, called over a private session bus as a second start
// calls it.
#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusReply>
#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "app/single_instance.h"
#include "tests/support/session_bus_daemon.h"
#include "tests/support/window_fixture.h"
#include "ui/main_window/forwarded_start_receiver.h"
#include "ui/main_window/mpris_service.h"
#include "ui/tray_icon.h"

namespace {

void settle() {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 50) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
}

class ForwardedStart : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bus.running()) << bus.startError().toStdString();
    server = std::make_unique<QDBusConnection>(bus.connect(QStringLiteral("first")));
    client = std::make_unique<QDBusConnection>(bus.connect(QStringLiteral("second")));
    ASSERT_TRUE(server->isConnected() && client->isConnected());
  }

  void serve(TMainFenster& window) {
    receiver.setWindow(&window);
    ASSERT_TRUE(server->registerObject(QString::fromLatin1(kPlayerPath), &receiver,
                                       QDBusConnection::ExportScriptableSlots));
    ASSERT_TRUE(server->registerService(QString::fromLatin1(kPlayerService)));
    receiver.servedOn(*server);
  }

  bool registered(const char* name) {
    const QDBusReply<bool> owned = client->interface()->isServiceRegistered(QString::fromLatin1(name));
    return owned.isValid() && owned.value();
  }

  QDBusMessage call(const QString& method, const QVariantList& arguments = {}) {
    QDBusMessage message =
        QDBusMessage::createMethodCall(QString::fromLatin1(kPlayerService), QString::fromLatin1(kPlayerPath),
                                       QString::fromLatin1(kForwardInterface), method);
    message.setArguments(arguments);
    const QDBusMessage reply = client->call(message, QDBus::BlockWithGui, 5000);
    settle();
    return reply;
  }

  // Minimizes the shown window with a tray present and the icon active: it goes to the tray.
  static void hideToTray(WindowFixture& f) {
    f.w().TrayIcon->setTrayAvailabilityProbe([] { return true; });
    f.w().show();
    QCoreApplication::processEvents();
    f.w().TrayIcon->setActive(true);
    f.click(f.w().minimizeBtn);
    ASSERT_TRUE(f.w().isHidden());
    ASSERT_FALSE(f.w().TrayIcon->applicationShown());
  }

  SessionBusDaemon bus;
  std::unique_ptr<QDBusConnection> server;
  std::unique_ptr<QDBusConnection> client;
  ForwardedStartReceiver receiver;
};

// The handed-over file opens as the command line's file does: the open sequence without the
// mode steps of the dialog, in whatever mode the window is.
TEST_F(ForwardedStart, OpenRunsTheCommandLineOpen) {
  WindowFixture cli({QStringLiteral("/musik/zweites.mp3")});
  cli.backend->lengthMs = 30000;
  cli.run([&] { cli.w().FormCreate(); });
  const QStringList commandLine = cli.backend->commands;

  WindowFixture f;
  f.backend->lengthMs = 30000;
  serve(f.w());
  const QDBusMessage reply = call(QStringLiteral("Open"), {QStringLiteral("/musik/zweites.mp3")});
  EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
  EXPECT_EQ(f.backend->commands, commandLine);
  EXPECT_EQ(f.w().Player.fileName(), QLatin1String("/musik/zweites.mp3"));
  EXPECT_FALSE(shown(f.w().Play));
  EXPECT_TRUE(f.w().Timer->isActive());
  EXPECT_TRUE(f.errors->messages.isEmpty());

  // A file that cannot be opened is reported in the error box, as on the command line.
  f.backend->openResult = 7;
  EXPECT_EQ(call(QStringLiteral("Open"), {QStringLiteral("/musik/kaputt.mp3")}).type(),
            QDBusMessage::ReplyMessage);
  // (The tick that then finds no open device says so too, as after any failed open while
  // playing.)
  ASSERT_FALSE(f.errors->messages.isEmpty());
  EXPECT_EQ(f.errors->messages.constFirst(), FakeMediaBackend::textFor(7));
}

// A start without a file, and the media controls' Raise, bring a window hidden in the tray back
// the way the tray icon's click does.
TEST_F(ForwardedStart, RaiseRestoresTheWindowFromTheTray) {
  WindowFixture f;
  serve(f.w());
  hideToTray(f);
  EXPECT_EQ(call(QStringLiteral("Raise")).type(), QDBusMessage::ReplyMessage);
  EXPECT_FALSE(f.w().isHidden());
  EXPECT_FALSE(f.w().isMinimized());
  EXPECT_TRUE(f.w().TrayIcon->applicationShown());

  MprisService mpris(f.w(), *server);
  ASSERT_TRUE(mpris.registered());
  hideToTray(f);
  const QDBusMessage raise = client->call(
      QDBusMessage::createMethodCall(QString::fromLatin1(kMprisService), QString::fromLatin1(kMprisPath),
                                     QStringLiteral("org.mpris.MediaPlayer2"), QStringLiteral("Raise")),
      QDBus::BlockWithGui, 5000);
  EXPECT_EQ(raise.type(), QDBusMessage::ReplyMessage);
  settle();
  EXPECT_FALSE(f.w().isHidden());
  EXPECT_TRUE(f.w().TrayIcon->applicationShown());
}

// The desktop's Quit and a later start's request at the same instant, in either order: the
// player began to end as the Quit came, so the request is refused, not acknowledged and then
// lost with the program, and both names are free by then, so the start that asked becomes
// the player itself.
TEST_F(ForwardedStart, AnEndingPlayerRefusesTheRequestAndHasGivenUpItsNames) {
  struct Row {
    const char* what;
    const char* request;
    bool quitFirst;
  };
  const Row rows[] = {
      {"Quit, then Open", "Open", true},
      {"Open, then Quit", "Open", false},
      {"Quit, then Raise", "Raise", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    WindowFixture f;
    f.backend->lengthMs = 30000;
    f.run([&] { f.w().OpenSequence(QStringLiteral("/musik/erstes.mp3"), [] {}); });
    serve(f.w());
    MprisService mpris(f.w(), *server);
    ASSERT_TRUE(mpris.registered());
    bool quit = false;
    f.w().quitApplication = [&] { quit = true; };
    f.backend->commands.clear();

    QDBusMessage request = QDBusMessage::createMethodCall(
        QString::fromLatin1(kPlayerService), QString::fromLatin1(kPlayerPath),
        QString::fromLatin1(kForwardInterface), QString::fromLatin1(row.request));
    if (QLatin1String(row.request) == QLatin1String("Open")) {
      request << QStringLiteral("/musik/zweites.mp3");
    }
    const QDBusMessage quitCall =
        QDBusMessage::createMethodCall(QString::fromLatin1(kMprisService), QString::fromLatin1(kMprisPath),
                                       QStringLiteral("org.mpris.MediaPlayer2"), QStringLiteral("Quit"));
    // Sent back to back on one connection, and both delivered (D-Bus reads on a thread of its
    // own) before the player's event loop runs either's work: they arrive in the same instant.
    QDBusPendingCall first = client->asyncCall(row.quitFirst ? quitCall : request);
    QDBusPendingCall second = client->asyncCall(row.quitFirst ? request : quitCall);
    QThread::msleep(500);
    const QDBusPendingCall& asked = row.quitFirst ? second : first;
    QElapsedTimer clock;
    clock.start();
    while (!(first.isFinished() && second.isFinished() && quit) && clock.elapsed() < 10000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    ASSERT_TRUE(asked.isFinished());
    EXPECT_TRUE(asked.isError());
    EXPECT_EQ(asked.error().name(), QLatin1String(kForwardEndingError));
    EXPECT_TRUE(quit);
    EXPECT_FALSE(f.backend->commands.contains(QStringLiteral("open /musik/zweites.mp3")))
        << f.backend->commands.join(", ").toStdString();
    EXPECT_FALSE(registered(kPlayerService));
    EXPECT_FALSE(registered(kMprisService));
    server->unregisterObject(QString::fromLatin1(kPlayerPath));
  }
}

// The running player's end of a forwarded start as a test answers it, one request at a time.
class ScriptedOwner : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.quorvi.quorvi.HandOver")

 public:
  std::optional<QDBusMessage> request;

  void answer(const QDBusConnection& bus, const QString& errorName) {
    bus.send(request->createErrorReply(errorName, QStringLiteral("nein")));
  }

 public Q_SLOTS:
  Q_SCRIPTABLE void Open(const QString&) {
    setDelayedReply(true);
    request = message();
  }
};

// A later start whose request the running player did not take: where that player is gone or
// gave its name up (it refuses requests once it is ending, having released the name first),
// the later start becomes the first itself; a player that is still there and answers with an
// error is left alone, and the start runs off the bus.
TEST_F(ForwardedStart, ALaterStartClaimsTheNameWhenThePlayerItAskedLetItGo) {
  enum class Then { GiveUpNameAndRefuse, GoAway, OnlyRefuse };
  struct Row {
    const char* what;
    Then then;
    const char* error;
    StartRole role;
  };
  const Row rows[] = {
      {"refused by a player that is ending", Then::GiveUpNameAndRefuse, kForwardEndingError,
       StartRole::First},
      {"the player went away without answering", Then::GoAway, nullptr, StartRole::First},
      {"refused by a player that stays", Then::OnlyRefuse, "org.freedesktop.DBus.Error.Failed",
       StartRole::Alone},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const QString ownerName = QStringLiteral("owner %1").arg(static_cast<int>(row.then));
    std::optional<QDBusConnection> ownerConnection = bus.connect(ownerName);
    QDBusConnection& owner = *ownerConnection;
    ScriptedOwner scripted;
    ASSERT_TRUE(owner.registerObject(QString::fromLatin1(kPlayerPath), &scripted,
                                     QDBusConnection::ExportScriptableSlots));
    ASSERT_TRUE(owner.registerService(QString::fromLatin1(kPlayerService)));

    // The later start asks from a thread of its own; this one plays the owner.
    QDBusConnection later = bus.connect(ownerName + QStringLiteral(" later"));
    std::atomic<bool> decided = false;
    std::optional<StartRole> role;
    std::thread start([&] {
      ForwardedStartReceiver itsReceiver;
      role = claimOrForward(later, itsReceiver, {QStringLiteral("/musik/zweites.mp3")});
      decided = true;
    });
    QElapsedTimer clock;
    clock.start();
    while (!scripted.request && !decided && clock.elapsed() < 10000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    ASSERT_TRUE(scripted.request.has_value()) << "the later start never asked";
    switch (row.then) {
      case Then::GiveUpNameAndRefuse:
        owner.unregisterService(QString::fromLatin1(kPlayerService));
        scripted.answer(owner, QString::fromLatin1(row.error));
        break;
      case Then::GoAway:
        // The connection closes with its last reference.
        ownerConnection.reset();
        QDBusConnection::disconnectFromBus(ownerName);
        break;
      case Then::OnlyRefuse:
        scripted.answer(owner, QString::fromLatin1(row.error));
        break;
    }
    start.join();
    ASSERT_TRUE(role.has_value());
    EXPECT_EQ(static_cast<int>(*role), static_cast<int>(row.role));
    const QDBusReply<QString> holder = client->interface()->serviceOwner(QString::fromLatin1(kPlayerService));
    if (row.role == StartRole::First) {
      EXPECT_EQ(holder.value(), later.baseService());
    }
    QDBusConnection::disconnectFromBus(ownerName + QStringLiteral(" later"));
    QDBusConnection::disconnectFromBus(ownerName);
  }
}

}  // namespace

#include "forwarded_start_test.moc"
