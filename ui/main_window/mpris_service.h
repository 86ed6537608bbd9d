// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <functional>

class MprisPlayerAdaptor;
class TMainFenster;

inline constexpr const char* kMprisService = "org.mpris.MediaPlayer2.quorvi";
inline constexpr const char* kMprisPath = "/org/mpris/MediaPlayer2";
inline constexpr const char* kMprisPlayerInterface = "org.mpris.MediaPlayer2.Player";

// The main window on the session bus as a media player the desktop's media controls, media keys
// and tools like playerctl drive (the MediaPlayer2 object with its two adaptors). Every request
// runs the handler the matching click runs, as the event loop's next event: the call returns at
// once, and an error reaches the error box as a click's would.
//
// What the desktop is told is read from the window each time, never kept beside it: the playback
// status from the picture pairs, the volume from Slider2, the track from the media device. The
// changes are announced (PropertiesChanged) once per turn of the event loop in which a picture of
// the pairs was shown or hidden, the volume was set, or a file was opened or closed; Seeked
// follows every move of the media to another place, whatever moved it.
class MprisService : public QObject, protected QDBusContext {
  Q_OBJECT

 public:
  // Puts the object on `bus` and claims the player's name there; registered() tells whether it
  // got it.
  MprisService(TMainFenster& window, const QDBusConnection& bus);
  ~MprisService() override;
  MprisService(const MprisService&) = delete;
  MprisService& operator=(const MprisService&) = delete;

  // Whether it owns the player's name; from the window's BeginClosing on it no longer does.
  bool registered() const { return registered_; }

  TMainFenster& window() const { return window_; }
  // Runs `handler` as the event loop's next event.
  void post(std::function<void()> handler);
  // Answers the current call with an error instead of its reply.
  void refuseCall(const QString& errorName, const QString& message);

  // What the player's properties are now.
  QString playbackStatus() const;
  QVariantMap metadata() const;
  QDBusObjectPath trackId() const;
  double volume() const;
  // A file is open: the transport works (CanPlay, CanPause, CanSeek).
  bool fileOpen() const;
  // Microseconds.
  qlonglong position() const;
  qlonglong length() const;

  // The slider's place (ms, clamped to the media) as a drag to it would leave it: the position
  // handler runs. Where that handler would play on from the end, which starts the media again,
  // the media ends at its end instead.

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The window began to end: the name and the object leave the bus at once, so a start
  // during the close animation publishes its own player.
  void giveUpName();
  QVariantMap announcedProperties() const;
  void scheduleAnnouncement();
  void announce();
  void scheduleSeeked();

  TMainFenster& window_;
  // Whether the window still exists when the service ends (it may go first).
  QPointer<TMainFenster> windowAlive_;
  QDBusConnection bus_;
  MprisPlayerAdaptor* player_ = nullptr;
  bool registered_ = false;
  bool objectOnBus_ = false;
  bool announcementQueued_ = false;
  bool seekedQueued_ = false;
  // Counts the files opened: each open is a track of its own.
  quint64 openCount_ = 0;
  // What the desktop was last told, to announce only what changed.
  QVariantMap announced_;
};
