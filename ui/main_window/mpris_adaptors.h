// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>
#include <QStringList>
#include <QVariantMap>

class MprisService;

// The MediaPlayer2 root interface: the application as a whole.
class MprisRootAdaptor : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
  Q_PROPERTY(bool CanQuit READ canQuit)
  Q_PROPERTY(bool CanRaise READ canRaise)
  Q_PROPERTY(bool HasTrackList READ hasTrackList)
  Q_PROPERTY(QString Identity READ identity)
  Q_PROPERTY(QString DesktopEntry READ desktopEntry)
  Q_PROPERTY(QStringList SupportedUriSchemes READ supportedUriSchemes)
  Q_PROPERTY(QStringList SupportedMimeTypes READ supportedMimeTypes)

 public:
  explicit MprisRootAdaptor(MprisService& service);

  bool canQuit() const { return true; }
  bool canRaise() const { return true; }
  bool hasTrackList() const { return false; }
  QString identity() const;
  QString desktopEntry() const;
  QStringList supportedUriSchemes() const;
  // The types of the open dialog's patterns, as the desktop entry lists them.
  QStringList supportedMimeTypes() const;

 public Q_SLOTS:
  // Restores the window from the tray and activates it.
  void Raise();
  // The close label's click; the program begins to end as the call arrives (BeginClosing).
  void Quit();

 private:
  MprisService& service_;
};

// The MediaPlayer2.Player interface: the transport, the position, the volume and the track.
class MprisPlayerAdaptor : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
  Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
  Q_PROPERTY(double Rate READ rate WRITE setRate)
  Q_PROPERTY(QVariantMap Metadata READ metadata)
  Q_PROPERTY(double Volume READ volume WRITE setVolume)
  Q_PROPERTY(qlonglong Position READ position)
  Q_PROPERTY(double MinimumRate READ rate)
  Q_PROPERTY(double MaximumRate READ rate)
  Q_PROPERTY(bool CanGoNext READ canGoNext)
  Q_PROPERTY(bool CanGoPrevious READ canGoPrevious)
  Q_PROPERTY(bool CanPlay READ canUseTransport)
  Q_PROPERTY(bool CanPause READ canUseTransport)
  Q_PROPERTY(bool CanSeek READ canUseTransport)
  Q_PROPERTY(bool CanControl READ canControl)

 public:
  explicit MprisPlayerAdaptor(MprisService& service);

  QString playbackStatus() const;
  // Only the normal rate is played.
  double rate() const { return 1.0; }
  // A rate of 0 pauses; every other rate is ignored.
  void setRate(double rate);
  QVariantMap metadata() const;
  // Slider2's share of its range, 0 to 1.
  double volume() const;
  // Slider2 at the nearest step, then the volume slider's handler.
  void setVolume(double volume);
  qlonglong position() const;
  bool canGoNext() const { return false; }
  bool canGoPrevious() const { return false; }
  // Play, pause and seek need an open file: no media key opens the dialog or an error box.
  bool canUseTransport() const;
  // The player always takes commands (an open among them), so this never changes.
  bool canControl() const { return true; }

 public Q_SLOTS:
  void Next() {}
  void Previous() {}
  // The click on the upper picture of the pause pair while it pauses (playing).
  void Pause();
  // The click on the upper picture of the play and pause pairs, whichever the user sees.
  void PlayPause();
  void Stop();
  // The click on the upper picture that plays: Play in the start and stopped states, Play_on
  // while paused; nothing while playing.
  void Play();
  // Moves by `offset` microseconds as a slider drag to the new place would, within the media:
  // back past the start to the start, forward past the end to the end, where the media ends
  // (it does not start again).
  void Seek(qlonglong offset);
  // Moves to `position` microseconds of the track `trackId` as a slider drag would; a request
  // for another track or a place outside the media is ignored; the end ends the media, as
  // Seek does.
  void SetPosition(const QDBusObjectPath& trackId, qlonglong position);
  // Opens a local file (file://) as the command line's file is opened; any other address is
  // refused with an error and nothing is opened.
  void OpenUri(const QString& uri);

 Q_SIGNALS:
  void Seeked(qlonglong Position);

 private:
  MprisService& service_;
};
