// SPDX-License-Identifier: GPL-3.0-or-later
// The window as a media player on a private session bus, driven through QtDBus from a client
// connection of its own, as the desktop's media controls drive it.
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "tests/support/session_bus_daemon.h"
#include "tests/support/window_fixture.h"
#include "ui/main_window/mpris_service.h"
#include "widgets/bitmap_slider.h"

namespace {

const QString kRoot = QStringLiteral("org.mpris.MediaPlayer2");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");
constexpr qint32 kLengthMs = 60000;

// What the desktop hears from the player: Seeked and PropertiesChanged.
class SignalRecorder : public QObject {
  Q_OBJECT

 public:
  QList<qlonglong> seeked;
  QList<QVariantMap> changes;

 public Q_SLOTS:
  void onSeeked(qlonglong position) { seeked << position; }
  void onPropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList&) {
    if (interface == kPlayer) {
      changes << changed;
    }
  }
};

// Runs the event loop until `done` holds, or two seconds pass; without `done`, for a moment.
bool settle(const std::function<bool()>& done = nullptr) {
  QElapsedTimer clock;
  clock.start();
  do {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (done && done()) {
      return true;
    }
  } while (clock.elapsed() < (done ? 2000 : 50));
  return false;
}

PlayerState stateOf(TMainFenster& w) {
  if (shown(w.Play) && shown(w.Play_on) && shown(w.Pause) && shown(w.Pause_on)) {
    return PlayerState::Start;
  }
  if (shown(w.Play)) {
    return PlayerState::Stopped;
  }
  return shown(w.Pause) ? PlayerState::Playing : PlayerState::Paused;
}

// Brings a fresh window to `state` by clicks; the backend's log starts empty afterwards.
void reach(WindowFixture& f, PlayerState state) {
  f.backend->lengthMs = kLengthMs;
  if (state != PlayerState::Start) {
    f.openViaDialog(QStringLiteral("/musik/lied.mp3"));
    f.backend->positionMs = 5000;
  }
  if (state == PlayerState::Paused) {
    f.run([&] { f.w().Play_onClick(); });
  } else if (state == PlayerState::Stopped) {
    f.run([&] { f.w().StopClick(); });
  }
  ASSERT_EQ(stateOf(f.w()), state);
  f.backend->commands.clear();
}

struct Outcome {
  PlayerState state;
  bool timer;
  QStringList commands;
};

Outcome outcomeOf(WindowFixture& f) {
  return {stateOf(f.w()), f.w().Timer->isActive(), f.backend->commands};
}

class Mpris : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bus.running()) << bus.startError().toStdString();
    server = std::make_unique<QDBusConnection>(bus.connect(QStringLiteral("player")));
    client = std::make_unique<QDBusConnection>(bus.connect(QStringLiteral("desktop")));
    ASSERT_TRUE(server->isConnected());
    ASSERT_TRUE(client->isConnected());
    const QString name = QString::fromLatin1(kMprisService);
    const QString path = QString::fromLatin1(kMprisPath);
    ASSERT_TRUE(
        client->connect(name, path, kPlayer, QStringLiteral("Seeked"), &heard, SLOT(onSeeked(qlonglong))));
    ASSERT_TRUE(client->connect(name, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                QStringLiteral("PropertiesChanged"), &heard,
                                SLOT(onPropertiesChanged(QString, QVariantMap, QStringList))));
  }

  // Publishes `f`'s window; what it announced before is forgotten.
  void publish(WindowFixture& f) {
    service = std::make_unique<MprisService>(f.w(), *server);
    ASSERT_TRUE(service->registered());
    heard.seeked.clear();
    heard.changes.clear();
  }

  QDBusMessage call(const QString& interface, const QString& method, const QVariantList& arguments = {}) {
    QDBusMessage message = QDBusMessage::createMethodCall(QString::fromLatin1(kMprisService),
                                                          QString::fromLatin1(kMprisPath), interface, method);
    message.setArguments(arguments);
    const QDBusMessage reply = client->call(message, QDBus::BlockWithGui, 5000);
    settle();  // the handler runs as the next event
    return reply;
  }

  QVariant property(const QString& interface, const QString& name) {
    const QDBusMessage reply =
        call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"), {interface, name});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
      ADD_FAILURE() << "Get " << name.toStdString() << ": " << reply.errorMessage().toStdString();
      return {};
    }
    return reply.arguments().constFirst().value<QDBusVariant>().variant();
  }

  QVariantMap metadata() {
    const QVariant value = property(kPlayer, QStringLiteral("Metadata"));
    return qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
  }

  void setProperty(const QString& name, const QVariant& value) {
    const QDBusMessage reply = call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
                                    {kPlayer, name, QVariant::fromValue(QDBusVariant(value))});
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
  }

  // The last announced value of `name`, if any announcement carried it.
  std::optional<QVariant> lastAnnounced(const QString& name) const {
    for (auto it = heard.changes.crbegin(); it != heard.changes.crend(); ++it) {
      if (it->contains(name)) {
        return it->value(name);
      }
    }
    return std::nullopt;
  }

  SessionBusDaemon bus;
  std::unique_ptr<QDBusConnection> server;
  std::unique_ptr<QDBusConnection> client;
  SignalRecorder heard;
  std::unique_ptr<MprisService> service;

  void TearDown() override { service.reset(); }
};

// Each transport method from each state does what the matching click does: the same pictures,
// timer and device commands; where no click fits, nothing happens.
TEST_F(Mpris, TransportMethodsMakeTheTransitionsOfTheClicks) {
  using S = PlayerState;
  using Click = void (TMainFenster::*)();
  struct Row {
    const char* method;
    S from;
    Click click;  // null: nothing happens
    S to;
  };
  const Row rows[] = {
      {"PlayPause", S::Playing, &TMainFenster::Play_onClick, S::Paused},
      {"PlayPause", S::Paused, &TMainFenster::Play_onClick, S::Playing},
      {"PlayPause", S::Stopped, &TMainFenster::PlayClick, S::Playing},
      {"Play", S::Playing, nullptr, S::Playing},
      {"Play", S::Paused, &TMainFenster::Play_onClick, S::Playing},
      {"Play", S::Stopped, &TMainFenster::PlayClick, S::Playing},
      {"Pause", S::Playing, &TMainFenster::PauseClick, S::Paused},
      {"Pause", S::Paused, nullptr, S::Paused},
      {"Pause", S::Stopped, &TMainFenster::PauseClick, S::Stopped},
      {"Stop", S::Playing, &TMainFenster::StopClick, S::Stopped},
      {"Stop", S::Paused, &TMainFenster::StopClick, S::Stopped},
      {"Stop", S::Stopped, &TMainFenster::StopClick, S::Stopped},
      {"Next", S::Playing, nullptr, S::Playing},
      {"Previous", S::Paused, nullptr, S::Paused},
  };
  const char* const statusOf[] = {"Stopped", "Playing", "Paused", "Stopped"};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.method) + " from " + nameOf(row.from));
    Outcome clicked;
    {
      WindowFixture f;
      reach(f, row.from);
      if (row.click != nullptr) {
        f.run([&] { (f.w().*row.click)(); });
      }
      clicked = outcomeOf(f);
    }
    WindowFixture f;
    reach(f, row.from);
    publish(f);
    EXPECT_EQ(property(kPlayer, QStringLiteral("PlaybackStatus")).toString(),
              QLatin1String(statusOf[static_cast<int>(row.from)]));
    const QDBusMessage reply = call(kPlayer, QString::fromLatin1(row.method));
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    const Outcome called = outcomeOf(f);
    EXPECT_EQ(nameOf(called.state), nameOf(row.to));
    EXPECT_EQ(nameOf(called.state), nameOf(clicked.state));
    EXPECT_EQ(called.timer, clicked.timer);
    EXPECT_EQ(called.commands, clicked.commands);
    EXPECT_EQ(property(kPlayer, QStringLiteral("PlaybackStatus")).toString(),
              QLatin1String(statusOf[static_cast<int>(row.to)]));
    if (row.from != row.to) {
      ASSERT_TRUE(settle([&] { return lastAnnounced(QStringLiteral("PlaybackStatus")).has_value(); }));
      EXPECT_EQ(lastAnnounced(QStringLiteral("PlaybackStatus"))->toString(),
                QLatin1String(statusOf[static_cast<int>(row.to)]));
    }
    EXPECT_TRUE(f.errors->messages.isEmpty());
    service.reset();
  }
}

// Before a file is open the transport cannot be used: the flags say so, and a media key does
// not start the open dialog. The player still takes commands (CanControl never changes), so
// tools send it an open.
TEST_F(Mpris, NothingToControlBeforeAFileIsOpen) {
  WindowFixture f;
  reach(f, PlayerState::Start);
  publish(f);
  for (const char* flag : {"CanPlay", "CanPause", "CanSeek", "CanGoNext", "CanGoPrevious"}) {
    EXPECT_FALSE(property(kPlayer, QString::fromLatin1(flag)).toBool()) << flag;
  }
  EXPECT_TRUE(property(kPlayer, QStringLiteral("CanControl")).toBool());
  for (const char* method : {"Play", "PlayPause", "Pause", "Stop"}) {
    call(kPlayer, QString::fromLatin1(method));
  }
  call(kPlayer, QStringLiteral("Seek"), {qlonglong(1000000)});
  EXPECT_TRUE(f.dialog->requests.empty());
  EXPECT_TRUE(f.backend->commands.isEmpty());
  EXPECT_EQ(nameOf(stateOf(f.w())), nameOf(PlayerState::Start));
  EXPECT_TRUE(metadata().isEmpty());

  // The first open makes every transport flag true, announced; CanControl is never announced,
  // as it never changes.
  f.openViaDialog(QStringLiteral("/musik/lied.mp3"));
  ASSERT_TRUE(settle([&] { return lastAnnounced(QStringLiteral("CanPlay")).has_value(); }));
  for (const char* flag : {"CanPlay", "CanPause", "CanSeek"}) {
    EXPECT_TRUE(lastAnnounced(QString::fromLatin1(flag)).value_or(false).toBool()) << flag;
    EXPECT_TRUE(property(kPlayer, QString::fromLatin1(flag)).toBool()) << flag;
  }
  EXPECT_TRUE(property(kPlayer, QStringLiteral("CanControl")).toBool());
  EXPECT_FALSE(lastAnnounced(QStringLiteral("CanControl")).has_value());
  EXPECT_EQ(lastAnnounced(QStringLiteral("PlaybackStatus")).value_or(QVariant()).toString(),
            QLatin1String("Playing"));
}

TEST_F(Mpris, TheRootNamesTheProgramAndItsFileTypes) {
  WindowFixture f;
  publish(f);
  EXPECT_EQ(property(kRoot, QStringLiteral("Identity")).toString(), QLatin1String("Quorvi"));
  EXPECT_EQ(property(kRoot, QStringLiteral("DesktopEntry")).toString(), QLatin1String("quorvi"));
  EXPECT_TRUE(property(kRoot, QStringLiteral("CanQuit")).toBool());
  EXPECT_TRUE(property(kRoot, QStringLiteral("CanRaise")).toBool());
  EXPECT_FALSE(property(kRoot, QStringLiteral("HasTrackList")).toBool());
  EXPECT_EQ(property(kRoot, QStringLiteral("SupportedUriSchemes")).toStringList(), QStringList{"file"});
  // The same types the desktop entry offers Quorvi for.
  QFile entry(QStringLiteral(QUORVI_DESKTOP_FILE));
  ASSERT_TRUE(entry.open(QIODevice::ReadOnly | QIODevice::Text));
  QStringList entryTypes;
  for (const QString& line : QString::fromUtf8(entry.readAll()).split(QLatin1Char('\n'))) {
    if (line.startsWith(QLatin1String("MimeType="))) {
      entryTypes = line.mid(9).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    }
  }
  QStringList types = property(kRoot, QStringLiteral("SupportedMimeTypes")).toStringList();
  ASSERT_FALSE(types.isEmpty());
  entryTypes.sort();
  types.sort();
  EXPECT_EQ(types, entryTypes);
  for (const char* rate : {"Rate", "MinimumRate", "MaximumRate"}) {
    EXPECT_EQ(property(kPlayer, QString::fromLatin1(rate)).toDouble(), 1.0) << rate;
  }
}

// Seeked follows every move, whatever made it, with the new place; the position is read on
// request in microseconds.
TEST_F(Mpris, SeekedAfterEveryMove) {
  WindowFixture f;
  reach(f, PlayerState::Playing);
  publish(f);
  EXPECT_EQ(property(kPlayer, QStringLiteral("Position")).toLongLong(), 5000000);

  // Seek: relative, through the position slider's handler (playing goes on).
  call(kPlayer, QStringLiteral("Seek"), {qlonglong(10000000)});
  ASSERT_TRUE(settle([&] { return heard.seeked.size() == 1; }));
  EXPECT_EQ(heard.seeked.last(), 15000000);
  EXPECT_EQ(f.w().Slider1->position(), 15000);
  EXPECT_TRUE(f.backend->commands.contains(QStringLiteral("seek 15000")));
  EXPECT_EQ(nameOf(stateOf(f.w())), nameOf(PlayerState::Playing));
  // Back past the start: to the start, which the slider's handler shows as stopped.
  call(kPlayer, QStringLiteral("Seek"), {qlonglong(-60000000)});
  ASSERT_TRUE(settle([&] { return heard.seeked.size() == 2; }));
  EXPECT_EQ(heard.seeked.last(), 0);

  // SetPosition: absolute, for the current track only, within the media.
  f.backend->commands.clear();
  const QVariant track = metadata().value(QStringLiteral("mpris:trackid"));
  const QDBusObjectPath trackId = qvariant_cast<QDBusObjectPath>(track);
  ASSERT_FALSE(trackId.path().isEmpty());
  call(kPlayer, QStringLiteral("SetPosition"),
       {QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/quorvi/quorvi/track/other"))),
        qlonglong(20000000)});
  call(kPlayer, QStringLiteral("SetPosition"),
       {QVariant::fromValue(trackId), qlonglong(kLengthMs + 1) * 1000});
  call(kPlayer, QStringLiteral("SetPosition"), {QVariant::fromValue(trackId), qlonglong(-1)});
  EXPECT_TRUE(f.backend->commands.isEmpty());
  call(kPlayer, QStringLiteral("SetPosition"), {QVariant::fromValue(trackId), qlonglong(30000000)});
  ASSERT_TRUE(settle([&] { return heard.seeked.size() == 3; }));
  EXPECT_EQ(heard.seeked.last(), 30000000);
  EXPECT_EQ(f.backend->commands.first(), QLatin1String("seek 30000"));

  // A drag of the position slider, and the skip buttons.
  if (f.w().Slider1->isHidden()) {
    f.w().SwitchLevelClick();
  }
  const QPoint thumb(f.w().Slider1->width() / 2, f.w().Slider1->height() / 2);
  sendMouse(f.w().Slider1, QEvent::MouseButtonPress, thumb, Qt::LeftButton, Qt::LeftButton);
  sendMouse(f.w().Slider1, QEvent::MouseMove, thumb + QPoint(40, 0), Qt::NoButton, Qt::LeftButton);
  sendMouse(f.w().Slider1, QEvent::MouseButtonRelease, thumb + QPoint(40, 0), Qt::LeftButton, Qt::NoButton);
  ASSERT_TRUE(settle([&] { return heard.seeked.size() == 4; }));
  EXPECT_EQ(heard.seeked.last(), qlonglong(f.backend->positionMs) * 1000);
  f.run([&] { f.w().WeiterMouseDown(Qt::LeftButton, {}, 0, 0); });
  ASSERT_TRUE(settle([&] { return heard.seeked.size() == 5; }));
  EXPECT_EQ(heard.seeked.last(), qlonglong(f.backend->positionMs) * 1000);
  f.run([&] { f.w().ZuruckMouseDown(Qt::LeftButton, {}, 0, 0); });
  ASSERT_TRUE(settle([&] { return heard.seeked.size() == 6; }));
  EXPECT_TRUE(f.errors->messages.isEmpty());
}

// A move to the end of the media, or past it, ends the media there (it does not start again);
// one back past the start goes to the start. Offsets at the ends of their range do not overflow.
TEST_F(Mpris, MovesStayWithinTheMediaAndTheEndEndsIt) {
  using S = PlayerState;
  struct Row {
    const char* what;
    S from;
    qint32 at;  // ms
    const char* method;
    qlonglong argument;  // µs; for SetPosition the place on the current track
    S to;
    qint32 standsAt;  // ms, where the device stands afterwards
  };
  constexpr qlonglong kEnd = qlonglong{kLengthMs} * 1000;
  const Row rows[] = {
      {"+10 s four seconds before the end", S::Playing, kLengthMs - 4000, "Seek", 10000000, S::Stopped,
       kLengthMs},
      {"the largest offset", S::Playing, 5000, "Seek", std::numeric_limits<qlonglong>::max(), S::Stopped,
       kLengthMs},
      {"to the end exactly", S::Playing, 5000, "Seek", kEnd - 5000000, S::Stopped, kLengthMs},
      {"past the end while stopped", S::Stopped, 0, "Seek", 2 * kEnd, S::Stopped, kLengthMs},
      {"past the end while paused", S::Paused, 5000, "Seek", 2 * kEnd, S::Paused, kLengthMs},
      {"SetPosition to the end", S::Playing, 5000, "SetPosition", kEnd, S::Stopped, kLengthMs},
      // To the start, which the slider's handler shows as stopped.
      {"the smallest offset", S::Playing, 5000, "Seek", std::numeric_limits<qlonglong>::min(), S::Stopped, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    WindowFixture f;
    reach(f, row.from);
    f.backend->positionMs = row.at;
    publish(f);
    QVariantList arguments{row.argument};
    if (QLatin1String(row.method) == QLatin1String("SetPosition")) {
      arguments.prepend(QVariant::fromValue(service->trackId()));
    }
    const QDBusMessage reply = call(kPlayer, QString::fromLatin1(row.method), arguments);
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    ASSERT_TRUE(settle([&] { return !heard.seeked.isEmpty(); }));
    EXPECT_EQ(heard.seeked.last(), qlonglong{row.standsAt} * 1000);
    EXPECT_EQ(f.backend->positionMs, row.standsAt);
    EXPECT_STREQ(nameOf(stateOf(f.w())), nameOf(row.to));
    // Nothing plays from the start again.
    EXPECT_FALSE(f.backend->commands.contains(QStringLiteral("seek start")))
        << f.backend->commands.join(", ").toStdString();
    EXPECT_TRUE(f.errors->messages.isEmpty());
    service.reset();
  }
}

// Volume 0…1 is Slider2 0…127, set through the slider's handler; a drag is announced.
TEST_F(Mpris, VolumeRoundTripThroughTheVolumeSlider) {
  WindowFixture f;
  reach(f, PlayerState::Playing);
  publish(f);
  EXPECT_DOUBLE_EQ(property(kPlayer, QStringLiteral("Volume")).toDouble(), 64.0 / 127);
  struct Row {
    double volume;
    int slider;
  };
  for (const Row& row :
       {Row{0.5, 64}, Row{1.0, 127}, Row{0.0, 0}, Row{1.7, 127}, Row{-0.3, 0}, Row{0.25, 32}}) {
    SCOPED_TRACE(row.volume);
    setProperty(QStringLiteral("Volume"), row.volume);
    settle();
    EXPECT_EQ(f.w().Slider2->position(), row.slider);
    // The slider's handler wrote the output level: the slider's step on both channels.
    ASSERT_FALSE(f.wave->writes.empty());
    EXPECT_EQ(f.wave->writes.back().level, quint32(row.slider * 512) | (quint32(row.slider * 512) << 16));
    EXPECT_DOUBLE_EQ(property(kPlayer, QStringLiteral("Volume")).toDouble(), row.slider / 127.0);
  }
  ASSERT_TRUE(settle([&] { return lastAnnounced(QStringLiteral("Volume")).has_value(); }));
  EXPECT_DOUBLE_EQ(lastAnnounced(QStringLiteral("Volume"))->toDouble(), 32 / 127.0);

  // A drag of the slider is announced too.
  f.w().Slider2->show();
  const QPoint from(2, f.w().Slider2->height() / 2);
  sendMouse(f.w().Slider2, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
  sendMouse(f.w().Slider2, QEvent::MouseMove, QPoint(f.w().Slider2->width() - 2, from.y()), Qt::NoButton,
            Qt::LeftButton);
  sendMouse(f.w().Slider2, QEvent::MouseButtonRelease, QPoint(f.w().Slider2->width() - 2, from.y()),
            Qt::LeftButton, Qt::NoButton);
  const double dragged = f.w().Slider2->position() / 127.0;
  ASSERT_NE(f.w().Slider2->position(), 32);
  ASSERT_TRUE(
      settle([&] { return lastAnnounced(QStringLiteral("Volume")).value_or(0.0).toDouble() == dragged; }));
}

// OpenUri opens a local file as the command line's file is opened; any other address is an
// error and opens nothing. The track's description follows the open file.
TEST_F(Mpris, OpenUriTakesLocalFilesOnly) {
  WindowFixture f;
  reach(f, PlayerState::Playing);
  publish(f);
  for (const char* uri :
       {"http://example.com/lied.mp3", "https://example.com/a.wav", "smb://server/musik/a.mp3",
        "file://server/musik/a.mp3", "file://127.0.0.1/musik/a.mp3", "file:a.mp3", "lied.mp3",
        "ftp://localhost/a.mp3"}) {
    SCOPED_TRACE(uri);
    const QDBusMessage reply = call(kPlayer, QStringLiteral("OpenUri"), {QString::fromLatin1(uri)});
    EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(reply.errorName(), QLatin1String("org.freedesktop.DBus.Error.InvalidArgs"));
  }
  EXPECT_TRUE(f.backend->commands.isEmpty());
  EXPECT_EQ(f.w().Player.fileName(), QLatin1String("/musik/lied.mp3"));

  const QString firstTrack =
      qvariant_cast<QDBusObjectPath>(metadata().value(QStringLiteral("mpris:trackid"))).path();
  f.backend->fileTags =
      MediaTags{.title = QStringLiteral("Abendlied"), .artist = QStringLiteral("Chor"), .album = {}};
  f.backend->lengthMs = 90500;
  const QDBusMessage reply =
      call(kPlayer, QStringLiteral("OpenUri"), {QStringLiteral("file:///musik/neu%20es.wav")});
  EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
  EXPECT_EQ(f.backend->commands.mid(0, 3),
            (QStringList{QStringLiteral("close"), QStringLiteral("open /musik/neu es.wav"),
                         QStringLiteral("play")}));
  const QVariantMap track = metadata();
  EXPECT_EQ(track.value(QStringLiteral("xesam:title")).toString(), QLatin1String("Abendlied"));
  EXPECT_EQ(track.value(QStringLiteral("xesam:artist")).toStringList(), QStringList{"Chor"});
  EXPECT_FALSE(track.contains(QStringLiteral("xesam:album")));
  EXPECT_EQ(track.value(QStringLiteral("xesam:url")).toString(), QLatin1String("file:///musik/neu%20es.wav"));
  EXPECT_EQ(track.value(QStringLiteral("mpris:length")).toLongLong(), 90500000);
  EXPECT_NE(qvariant_cast<QDBusObjectPath>(track.value(QStringLiteral("mpris:trackid"))).path(), firstTrack);
  // Announced with the new track.
  ASSERT_TRUE(settle([&] {
    const auto announced = lastAnnounced(QStringLiteral("Metadata"));
    return announced && qdbus_cast<QVariantMap>(announced->value<QDBusArgument>())
                                .value(QStringLiteral("xesam:title"))
                                .toString() == QLatin1String("Abendlied");
  }));

  // Untagged: the file's name is the title.
  f.backend->fileTags = {};
  call(kPlayer, QStringLiteral("OpenUri"), {QStringLiteral("file://localhost/musik/zwei.mp3")});
  EXPECT_EQ(metadata().value(QStringLiteral("xesam:title")).toString(), QLatin1String("zwei.mp3"));
  EXPECT_FALSE(metadata().contains(QStringLiteral("xesam:artist")));
}

// A handler a D-Bus call ran that throws shows the error box like a click's, and the player
// goes on answering.
TEST_F(Mpris, AnErrorOfACalledHandlerReachesTheErrorBox) {
  WindowFixture f;
  reach(f, PlayerState::Stopped);
  publish(f);
  f.backend->openResult = 42;
  const QDBusMessage reply =
      call(kPlayer, QStringLiteral("OpenUri"), {QStringLiteral("file:///musik/kaputt.mp3")});
  EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage);
  ASSERT_TRUE(settle([&] { return !f.errors->messages.isEmpty(); }));
  EXPECT_EQ(f.errors->messages, QStringList{FakeMediaBackend::textFor(42)});
  // The failed open closed the device: no transport, but the player still takes an open.
  EXPECT_FALSE(property(kPlayer, QStringLiteral("CanPlay")).toBool());
  EXPECT_TRUE(property(kPlayer, QStringLiteral("CanControl")).toBool());
  EXPECT_TRUE(metadata().isEmpty());
  f.backend->openResult = 0;
  call(kPlayer, QStringLiteral("OpenUri"), {QStringLiteral("file:///musik/gut.mp3")});
  EXPECT_TRUE(property(kPlayer, QStringLiteral("CanPlay")).toBool());
  EXPECT_EQ(f.errors->messages.size(), 1);
}

// An open plays the file as the command line's does, from every state, also while nothing is
// open; an open that fails shows its error once, and the window ends up stopped (the ticks that
// find no device add nothing).
TEST_F(Mpris, OpenUriWorksFromEveryStateAndAFailedOneIsReportedOnce) {
  struct Row {
    PlayerState from;
    // The open sequence shows Play_on and leaves the pause pair alone, so after a pause the
    // pictures still say paused while the new file plays (as after the dialog's open).
    PlayerState after;
    const char* status;
  };
  const Row rows[] = {{PlayerState::Start, PlayerState::Playing, "Playing"},
                      {PlayerState::Playing, PlayerState::Playing, "Playing"},
                      {PlayerState::Paused, PlayerState::Paused, "Paused"},
                      {PlayerState::Stopped, PlayerState::Playing, "Playing"}};
  for (const auto& [from, after, status] : rows) {
    SCOPED_TRACE(nameOf(from));
    WindowFixture f;
    reach(f, from);
    publish(f);
    const QDBusMessage good =
        call(kPlayer, QStringLiteral("OpenUri"), {QStringLiteral("file:///musik/neu.mp3")});
    EXPECT_EQ(good.type(), QDBusMessage::ReplyMessage) << good.errorMessage().toStdString();
    EXPECT_TRUE(f.backend->commands.contains(QStringLiteral("open /musik/neu.mp3")));
    EXPECT_TRUE(f.backend->commands.contains(QStringLiteral("play")));
    EXPECT_EQ(nameOf(stateOf(f.w())), nameOf(after));
    EXPECT_EQ(property(kPlayer, QStringLiteral("PlaybackStatus")).toString(), QLatin1String(status));
    EXPECT_TRUE(f.errors->messages.isEmpty());

    f.backend->openResult = 102;
    call(kPlayer, QStringLiteral("OpenUri"), {QStringLiteral("file:///musik/fehlt.mp3")});
    // The position timer was on; its ticks meet no device for a while.
    settle([&] { return !f.w().Timer->isActive(); });
    settle();
    EXPECT_EQ(f.errors->messages, QStringList{FakeMediaBackend::textFor(102)});
    EXPECT_FALSE(f.w().Timer->isActive());
    EXPECT_EQ(property(kPlayer, QStringLiteral("PlaybackStatus")).toString(), QLatin1String("Stopped"));
    EXPECT_TRUE(property(kPlayer, QStringLiteral("CanControl")).toBool());
    service.reset();
  }
}

// Quit is the close label's click; Raise brings the window up.
TEST_F(Mpris, QuitRunsTheCloseLabelsClick) {
  WindowFixture f;
  reach(f, PlayerState::Playing);
  publish(f);
  bool quit = false;
  f.w().quitApplication = [&] { quit = true; };
  call(kRoot, QStringLiteral("Quit"));
  ASSERT_TRUE(settle([&] { return quit; }));
  EXPECT_TRUE(f.backend->commands.contains(QStringLiteral("close")));
}

}  // namespace

#include "mpris_test.moc"
