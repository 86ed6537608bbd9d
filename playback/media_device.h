// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <optional>

#include "playback/media_backend.h"

class VideoSurface;

// The main window's media device (the hidden `Player` control's engine). It keeps the device
// rules over a `MediaBackend`:
// - operations that need an open file (play, pause, stop, seek, length) throw
//   MediaDeviceError(kNoDeviceOpenText) and do nothing else when none is open;
// - every other backend result is only kept as `lastError()`; only a failed `open` throws;
// - `open` closes the previous file first; a failed open leaves no file open;
// - a start position set by `setFromPosition` is used by exactly one `play`;
// - `play` at the end of the media rewinds first, unless a start position is pending;
// - a file the backend gave up (kResultFileLost: it stopped answering) is no longer open, and
//   the next operation that needs an open file throws the backend's text for that once, in
//   place of kNoDeviceOpenText, so the user hears why it stopped;
// - a file whose sound output went away (kResultOutputLost) stays open, halted where its sound
//   stopped; the device says so once (`outputInterrupted`, `reportInterruption`), and a `play`
//   that still finds no output throws that text again.
// UI thread only.
class MediaDevice : public QObject {
  Q_OBJECT

 public:
  explicit MediaDevice(std::unique_ptr<MediaBackend> backend);
  ~MediaDevice();
  MediaDevice(const MediaDevice&) = delete;
  MediaDevice& operator=(const MediaDevice&) = delete;

  QString fileName() const { return fileName_; }
  void setFileName(const QString& name) { fileName_ = name; }

  // Closes the open file if any, then opens `fileName()`. Throws MediaDeviceError with the
  // backend's text when the file cannot be opened. Keeps the pending start position and sets
  // no time unit.
  void open();
  // Nothing when no file is open; never throws.
  void close();

  // Returns at once while the media plays.
  void play();
  void pause();
  // Halts; the position stays where it is.
  void stop();

  // The position in the current unit; 0 when no file is open or the backend has no answer.
  // Never throws.
  qint32 position();
  // Seeks and leaves the device halted.
  void setPosition(qint32 position);
  qint32 length();

  // The start position of the next `play` (used once).
  void setFromPosition(qint32 position);
  // MediaBackend::kTimeFormatMilliseconds or kTimeFormatHms; a refusal is only kept.
  void setTimeFormat(int format);

  // Where the picture goes inside the display control, as x, y, width, height. With width and
  // height both 0 the picture keeps its own size at x, y. Only with a file with video open;
  // otherwise nothing happens at all.
  void setDisplayRect(const QRect& rect);
  // The control that shows the picture. With a file with video open the picture moves there at
  // once (a refusal empties the display); otherwise the control is kept for the next `open`.
  void setDisplay(VideoSurface* surface);
  VideoSurface* display() const { return display_; }
  // `surface` came into view again. Frames are not drawn while the display shows nothing, so if
  // it is the display the current picture is drawn there at once; a paused or ended video would
  // otherwise keep showing the frame of when it went out of view. Changes no result.
  void displayShownAgain(VideoSurface* surface);

  int lastError() const { return lastError_; }
  bool isOpen() const { return open_; }
  bool hasVideo() const { return open_ && hasVideo_; }
  QSize pictureSize() const { return pictureSize_; }
  // The open file's tags; none while no file is open.
  MediaTags tags() const;

  // The sound output went away while the media played, and that has not been reported yet.
  bool outputInterrupted() const { return interruptionText_.has_value(); }
  // Throws MediaDeviceError with the text of the interruption, once; nothing when there is none.
  void reportInterruption();

 Q_SIGNALS:
  // For listeners besides the window (the desktop's media controls): the device moved the media
  // to another place (a seek, a play from a start position, the rewind at the end), or a file
  // was opened or closed.
  void moved();
  void fileChanged();

 private:
  void checkOpen();
  QString textOf(int result) const;
  void applyDisplay();
  // Keeps a backend result as lastError(); a lost file closes the device, a lost output is
  // remembered to be said.
  void keep(int result);

  std::unique_ptr<MediaBackend> backend_;
  QString fileName_;
  VideoSurface* display_ = nullptr;
  bool open_ = false;
  bool hasVideo_ = false;
  QSize pictureSize_;
  int lastError_ = MediaBackend::kResultOk;
  std::optional<qint32> pendingFrom_;
  // Why the backend gave up the file, until it was said once.
  std::optional<QString> lostText_;
  // Why the media halted by itself, until it was said once.
  std::optional<QString> interruptionText_;
};
