// SPDX-License-Identifier: GPL-3.0-or-later
// The first start's end of the hand-over, called over a private session bus as a second start
// calls it.
#include <QCoreApplication>
#include <QDBusMessage>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include "tests/support/session_bus_daemon.h"
#include "tests/support/window_fixture.h"
#include "ui/main_window/hand_over_receiver.h"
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

class HandOver : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bus.running()) << bus.startError().toStdString();
    server = std::make_unique<QDBusConnection>(bus.connect(QStringLiteral("first")));
    client = std::make_unique<QDBusConnection>(bus.connect(QStringLiteral("second")));
    ASSERT_TRUE(server->isConnected() && client->isConnected());
  }

  void serve(TMainFenster& window) {
    receiver.setWindow(&window);
    ASSERT_TRUE(server->registerObject(QString::fromLatin1(kHandOverPath), &receiver,
                                       QDBusConnection::ExportScriptableSlots));
    ASSERT_TRUE(server->registerService(QString::fromLatin1(kHandOverService)));
  }

  QDBusMessage call(const QString& method, const QVariantList& arguments = {}) {
    QDBusMessage message = QDBusMessage::createMethodCall(QString::fromLatin1(kHandOverService),
                                                          QString::fromLatin1(kHandOverPath),
                                                          QString::fromLatin1(kHandOverInterface), method);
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
  HandOverReceiver receiver;
};

// The handed-over file opens as the command line's file does: the open sequence without the
// mode steps of the dialog, in whatever mode the window is.
TEST_F(HandOver, OpenRunsTheCommandLineOpen) {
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
TEST_F(HandOver, RaiseRestoresTheWindowFromTheTray) {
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

}  // namespace
