// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/media_device.h"

#include <utility>

#include "playback/media_device_error.h"

// Runs one backend and turns its result codes into state, exceptions and signals. Operations that
// need a file pass checkOpen() first, then hand the backend's result to keep(), which records it
// and closes the device when the file is lost. A lost file or lost output leaves a text behind
// that is thrown once: by checkOpen() for the file, by reportInterruption() for the output. The
// display outlives the file, so open() applies it again to the next one with video.
MediaDevice::MediaDevice(std::unique_ptr<MediaBackend> backend) : backend_(std::move(backend)) {}

MediaDevice::~MediaDevice() {
  blockSignals(true);  // the listeners may be going too
  // backend_ is still alive here, since members are destroyed only after this body.
  close();
}

void MediaDevice::checkOpen() {
  if (!open_) {
    if (lostText_) {
      // Emptied before the throw, so the next call without a file gets kNoDeviceOpenText instead.
      const QString text = *std::exchange(lostText_, std::nullopt);
      throw MediaDeviceError(text);
    }
    throw MediaDeviceError(QString::fromUtf8(kNoDeviceOpenText));
  }
}

QString MediaDevice::textOf(int result) const {
  const QString text = backend_->errorText(result);
  return text.isEmpty() ? QString::fromUtf8(kUnknownErrorText) : text;
}

void MediaDevice::reportInterruption() {
  if (interruptionText_) {
    throw MediaDeviceError(*std::exchange(interruptionText_, std::nullopt));
  }
}

void MediaDevice::keep(int result) {
  lastError_ = result;
  if (result == MediaBackend::kResultOutputLost && open_) {
    interruptionText_ = textOf(result);
  }
  if (result == MediaBackend::kResultFileLost && open_) {
    open_ = false;
    hasVideo_ = false;
    pictureSize_ = QSize();
    lostText_ = textOf(result);
    // Emitted last, so that listeners asking back find the device already closed.
    Q_EMIT fileChanged();
  }
}

void MediaDevice::open() {
  close();
  lostText_.reset();
  interruptionText_.reset();
  const int result = backend_->open(fileName_);
  lastError_ = result;
  if (result != MediaBackend::kResultOk) {
    QString text = backend_->errorText(result);
    if (text.isEmpty()) {
      text = QString::fromUtf8(kUnknownErrorText);
    }
    throw MediaDeviceError(text);
  }
  open_ = true;
  hasVideo_ = backend_->hasVideo();
  pictureSize_ = hasVideo_ ? backend_->pictureSize() : QSize();
  if (hasVideo_) {
    // This may overwrite lastError_ with the surface's result, although the open itself succeeded.
    applyDisplay();
  }
  Q_EMIT fileChanged();
}

void MediaDevice::close() {
  if (!open_) {
    return;
  }
  lastError_ = backend_->close();
  // After a refused close the file still counts as open and no signal goes out.
  if (lastError_ == MediaBackend::kResultOk) {
    open_ = false;
    hasVideo_ = false;
    pictureSize_ = QSize();
    Q_EMIT fileChanged();
  }
}

void MediaDevice::play() {
  checkOpen();
  bool movesMedia = pendingFrom_.has_value();
  // With position and length both 5000 the media is rewound first; at 4999 it plays on. A pending
  // start position skips this check.
  if (!pendingFrom_) {
    // At the end of the media a play would end at once: start again from the beginning.
    const MediaQuery where = backend_->position();
    if (where.result == MediaBackend::kResultFileLost) {
      keep(where.result);
      checkOpen();  // throws why the file is gone
    }
    const MediaQuery end = backend_->length();
    if (where.result == MediaBackend::kResultOk && end.result == MediaBackend::kResultOk &&
        where.value == end.value) {
      backend_->seekToStart();  // its result is deliberately not kept
      movesMedia = true;
    }
  }
  // The start position is spent as the command is built, whatever the backend answers.
  const std::optional<qint32> from = std::exchange(pendingFrom_, std::nullopt);
  // Drops an older interruption, so what is thrown below can only come from this play.
  interruptionText_.reset();
  keep(backend_->play(from));
  reportInterruption();  // still no output to play on
  if (movesMedia) {
    Q_EMIT moved();
  }
}

void MediaDevice::pause() {
  checkOpen();
  keep(backend_->pause());
}

void MediaDevice::stop() {
  checkOpen();
  keep(backend_->stop());
}

qint32 MediaDevice::position() {
  if (!open_) {
    lastError_ = MediaBackend::kResultNoDevice;
    return 0;
  }
  const MediaQuery where = backend_->position();
  keep(where.result);
  // A lost output still comes with a usable position, as the file stays open where its sound
  // stopped.
  return where.result == MediaBackend::kResultOk || where.result == MediaBackend::kResultOutputLost
             ? where.value
             : 0;
}

void MediaDevice::setPosition(qint32 position) {
  checkOpen();
  keep(backend_->seek(position));
  Q_EMIT moved();
}

qint32 MediaDevice::length() {
  checkOpen();
  const MediaQuery end = backend_->length();
  keep(end.result);
  return end.result == MediaBackend::kResultOk ? end.value : 0;
}

MediaTags MediaDevice::tags() const {
  return open_ ? backend_->tags() : MediaTags{};
}

void MediaDevice::setFromPosition(qint32 position) {
  pendingFrom_ = position;
}

void MediaDevice::setTimeFormat(int format) {
  if (!open_) {
    lastError_ = MediaBackend::kResultNoDevice;
    return;
  }
  lastError_ = backend_->setTimeFormat(format);
}

void MediaDevice::setDisplayRect(const QRect& rect) {
  if (!open_ || !hasVideo_) {
    return;
  }
  QRect target = rect;
  // Both must be 0: for a 640x480 picture (10, 20, 0, 0) becomes (10, 20, 640, 480), while (10,
  // 20, 0, 50) is passed on unchanged.
  if (rect.width() == 0 && rect.height() == 0) {
    target.setSize(pictureSize_);
  }
  lastError_ = backend_->setVideoRect(target);
}

void MediaDevice::setDisplay(VideoSurface* surface) {
  display_ = surface;
  // A null surface is only stored; the backend is not told.
  if (surface != nullptr && open_ && hasVideo_) {
    applyDisplay();
  }
}

void MediaDevice::displayShownAgain(VideoSurface* surface) {
  if (surface != nullptr && surface == display_ && open_ && hasVideo_) {
    // The display stays where it is: there is nothing to report for a picture drawn again.
    backend_->setVideoSurface(display_);
  }
}

void MediaDevice::applyDisplay() {
  if (display_ == nullptr) {
    return;
  }
  lastError_ = backend_->setVideoSurface(display_);
  if (lastError_ != MediaBackend::kResultOk) {
    // Forgets the refused surface, so later opens apply none until setDisplay() gives one.
    display_ = nullptr;
  }
}
