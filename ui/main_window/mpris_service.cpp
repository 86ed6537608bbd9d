// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main_window/mpris_service.h"

#include <QDBusMessage>
#include <QEvent>
#include <QFileInfo>
#include <QMetaObject>
#include <QUrl>
#include <algorithm>
#include <utility>

#include "ui/main_window/main_fenster.h"
#include "ui/main_window/mpris_adaptors.h"
#include "widgets/bitmap_slider.h"

// Puts the player on the given D-Bus connection and keeps the desktop told of its state. The state
// is computed from the window and the device at each read; announced_ holds the last compared set
// of properties, so that only differences are sent. Picture, volume and file changes queue an
// announcement, and device moves queue a Seeked signal. The bus name goes when closing begins, the
// object only at destruction.
MprisService::MprisService(TMainFenster& window, const QDBusConnection& bus)
    : window_(window), windowAlive_(&window), bus_(bus) {
  // Both adaptors become children of this object, which deletes them. They exist before the object
  // is registered, so no call finds it without its interfaces.
  new MprisRootAdaptor(*this);
  player_ = new MprisPlayerAdaptor(*this);

  // The picture pairs are the playback status: every show or hide of one may change it.
  for (QWidget* picture : {static_cast<QWidget*>(window_.Play), static_cast<QWidget*>(window_.Play_on),
                           static_cast<QWidget*>(window_.Pause), static_cast<QWidget*>(window_.Pause_on)}) {
    picture->installEventFilter(this);
  }
  connect(&window_, &TMainFenster::volumeChanged, this, &MprisService::scheduleAnnouncement);
  connect(&window_, &TMainFenster::closingBegun, this, &MprisService::giveUpName);
  connect(&window_.Player, &MediaDevice::fileChanged, this, [this] {
    // Closing a file leaves the count alone; opening the same file again raises it, so that open
    // counts as a new track.
    if (window_.Player.isOpen()) {
      ++openCount_;
    }
    scheduleAnnouncement();
  });
  connect(&window_.Player, &MediaDevice::moved, this, &MprisService::scheduleSeeked);
  announced_ = announcedProperties();

  const QString path = QString::fromLatin1(kMprisPath);
  // The object comes before the name, so whoever sees the name can already call it. If the name is
  // refused, the object is taken back.
  if (bus_.isConnected() && bus_.registerObject(path, this, QDBusConnection::ExportAdaptors)) {
    registered_ = bus_.registerService(QString::fromLatin1(kMprisService));
    objectOnBus_ = registered_;
    if (!registered_) {
      bus_.unregisterObject(path);
    }
  }
}

MprisService::~MprisService() {
  giveUpName();
  if (objectOnBus_) {
    bus_.unregisterObject(QString::fromLatin1(kMprisPath));
  }
}

void MprisService::giveUpName() {
  if (!registered_) {
    return;
  }
  registered_ = false;
  // Synchronous: once this returns, the next start's player can take the name. The object
  // stays until the end (this may run inside one of its own calls, the desktop's Quit); media
  // controls, which look for players by name, no longer find it.
  bus_.unregisterService(QString::fromLatin1(kMprisService));
}

void MprisService::post(std::function<void()> handler) {
  // Queued even on the same thread, so the D-Bus call returns before the handler runs. With this
  // object as context, handlers still waiting are dropped when it is destroyed.
  QMetaObject::invokeMethod(this, std::move(handler), Qt::QueuedConnection);
}

void MprisService::refuseCall(const QString& errorName, const QString& message) {
  if (calledFromDBus()) {
    sendErrorReply(errorName, message);
  }
}

// The state table of the pictures: Play shown means start or stopped; otherwise Pause shown
// means playing, hidden paused.
QString MprisService::playbackStatus() const {
  switch (window_.State()) {
    case TMainFenster::PlayerState::Playing:
      return QStringLiteral("Playing");
    case TMainFenster::PlayerState::Paused:
      return QStringLiteral("Paused");
    case TMainFenster::PlayerState::Start:
    case TMainFenster::PlayerState::Stopped:
      break;
  }
  return QStringLiteral("Stopped");
}

QDBusObjectPath MprisService::trackId() const {
  return QDBusObjectPath(QStringLiteral("/org/quorvi/quorvi/track/%1").arg(openCount_));
}

QVariantMap MprisService::metadata() const {
  MediaDevice& device = window_.Player;
  if (!device.isOpen()) {
    return {};
  }
  const QFileInfo file(device.fileName());
  const MediaTags tags = device.tags();
  QVariantMap map;
  map.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(trackId()));
  map.insert(QStringLiteral("mpris:length"), length());
  map.insert(QStringLiteral("xesam:url"),
             QString::fromUtf8(QUrl::fromLocalFile(file.absoluteFilePath()).toEncoded()));
  map.insert(QStringLiteral("xesam:title"), tags.title.isEmpty() ? file.fileName() : tags.title);
  if (!tags.artist.isEmpty()) {
    map.insert(QStringLiteral("xesam:artist"), QStringList{tags.artist});
  }
  if (!tags.album.isEmpty()) {
    map.insert(QStringLiteral("xesam:album"), tags.album);
  }
  return map;
}

double MprisService::volume() const {
  const int maximum = window_.Slider2->maximum();
  // Position 15 of 60 gives 0.25; a range without steps gives 0 instead of a division by zero.
  return maximum > 0 ? static_cast<double>(window_.Slider2->position()) / maximum : 0.0;
}

bool MprisService::fileOpen() const {
  return window_.Player.isOpen();
}

qlonglong MprisService::position() const {
  // Widened before multiplying: a 32-bit product would overflow beyond 2147483 ms, about 36
  // minutes.
  return static_cast<qlonglong>(window_.Player.position()) * 1000;
}

qlonglong MprisService::length() const {
  return fileOpen() ? static_cast<qlonglong>(window_.Player.length()) * 1000 : 0;
}

bool MprisService::eventFilter(QObject* watched, QEvent* event) {
  // These events follow a picture's own visibility, which State reads; plain Show and Hide also
  // come when the whole window appears or disappears.
  if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent) {
    scheduleAnnouncement();
  }
  return QObject::eventFilter(watched, event);
}

QVariantMap MprisService::announcedProperties() const {
  const bool open = fileOpen();
  return {
      {QStringLiteral("PlaybackStatus"), playbackStatus()},
      {QStringLiteral("Metadata"), metadata()},
      {QStringLiteral("Volume"), volume()},
      {QStringLiteral("CanPlay"), open},
      {QStringLiteral("CanPause"), open},
      {QStringLiteral("CanSeek"), open},
  };
}

void MprisService::scheduleAnnouncement() {
  if (announcementQueued_) {
    return;
  }
  // A handler that switches several pictures queues one announcement, which runs after it and so
  // sees the finished state, not one in between.
  announcementQueued_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Cleared before announcing, so a change made from here on queues its own announcement.
        announcementQueued_ = false;
        if (windowAlive_ != nullptr) {
          announce();
        }
      },
      Qt::QueuedConnection);
}

void MprisService::announce() {
  const QVariantMap now = announcedProperties();
  QVariantMap changed;
  for (auto it = now.cbegin(); it != now.cend(); ++it) {
    if (announced_.value(it.key()) != it.value()) {
      changed.insert(it.key(), it.value());
    }
  }
  // Updated even when nothing is sent, so the next comparison starts from the current state.
  announced_ = now;
  if (changed.isEmpty() || !registered_) {
    return;
  }
  QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(kMprisPath),
                                                   QStringLiteral("org.freedesktop.DBus.Properties"),
                                                   QStringLiteral("PropertiesChanged"));
  // The last argument lists properties changed without a value; it is empty because each change
  // carries its value.
  signal << QString::fromLatin1(kMprisPlayerInterface) << changed << QStringList();
  bus_.send(signal);
}

void MprisService::scheduleSeeked() {
  if (seekedQueued_) {
    return;
  }
  seekedQueued_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        seekedQueued_ = false;
        if (windowAlive_ != nullptr) {
          // The position is read on delivery, so several moves in a row give one signal with the
          // latest place.
          Q_EMIT player_->Seeked(position());
        }
      },
      Qt::QueuedConnection);
}
