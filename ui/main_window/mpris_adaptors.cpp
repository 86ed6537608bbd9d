// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main_window/mpris_adaptors.h"

#include <QDBusError>
#include <QUrl>
#include <algorithm>
#include <cmath>

#include "ui/local_file_url.h"
#include "ui/main_window/main_fenster.h"
#include "ui/main_window/mpris_service.h"
#include "widgets/bitmap_slider.h"

// Turns the desktop's media-control calls on D-Bus into commands of the main window. Property
// reads are answered at once, mostly from the service, while window commands are posted through it
// and run later from the event loop. The transport calls test for an open file inside the posted
// step, so the test holds at the moment the command runs. Times arrive in microseconds and reach
// the window in milliseconds.
MprisRootAdaptor::MprisRootAdaptor(MprisService& service)
    : QDBusAbstractAdaptor(&service), service_(service) {}

QString MprisRootAdaptor::identity() const {
  return QStringLiteral("Quorvi");
}

QString MprisRootAdaptor::desktopEntry() const {
  return QStringLiteral("quorvi");
}

QStringList MprisRootAdaptor::supportedUriSchemes() const {
  return {QStringLiteral("file")};
}

QStringList MprisRootAdaptor::supportedMimeTypes() const {
  // The macro is one comma-separated literal; skipping empty parts keeps a trailing comma from
  // adding an empty type.
  return QStringLiteral(QUORVI_MIME_TYPES).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

void MprisRootAdaptor::Raise() {
  service_.post([this] { service_.window().BringToFront(); });
}

void MprisRootAdaptor::Quit() {
  // Ending begins now, not when the click runs: a forwarded start that comes in between is refused,
  // so the start that sent it runs the player itself.
  service_.window().BeginClosing();
  service_.post([this] { service_.window().CloseBtnClick(); });
}

MprisPlayerAdaptor::MprisPlayerAdaptor(MprisService& service)
    : QDBusAbstractAdaptor(&service), service_(service) {
  // Seeked is sent when the service emits it; the properties' changes are announced by the
  // service, not by relayed Qt signals.
  setAutoRelaySignals(false);
}

QString MprisPlayerAdaptor::playbackStatus() const {
  return service_.playbackStatus();
}

void MprisPlayerAdaptor::setRate(double rate) {
  if (rate == 0.0) {
    Pause();
  }
}

QVariantMap MprisPlayerAdaptor::metadata() const {
  return service_.metadata();
}

double MprisPlayerAdaptor::volume() const {
  return service_.volume();
}

void MprisPlayerAdaptor::setVolume(double volume) {
  // std::clamp would pass NaN through, and std::lround has no defined result for it.
  if (std::isnan(volume)) {
    return;
  }
  service_.post([this, volume] {
    TMainFenster& w = service_.window();
    const double share = std::clamp(volume, 0.0, 1.0);
    // Rounds to the nearest step, halves upward: with a maximum of 25, a volume of 0.5 gives 12.5
    // and so step 13.
    w.SetVolumeCommand(static_cast<std::int32_t>(std::lround(share * w.Slider2->maximum())));
  });
}

qlonglong MprisPlayerAdaptor::position() const {
  return service_.position();
}

bool MprisPlayerAdaptor::canUseTransport() const {
  return service_.fileOpen();
}

void MprisPlayerAdaptor::Pause() {
  service_.post([this] {
    if (service_.fileOpen()) {
      service_.window().PauseCommand();
    }
  });
}

void MprisPlayerAdaptor::PlayPause() {
  service_.post([this] {
    if (service_.fileOpen()) {
      service_.window().PlayPause();
    }
  });
}

void MprisPlayerAdaptor::Stop() {
  service_.post([this] {
    if (service_.fileOpen()) {
      service_.window().StopCommand();
    }
  });
}

void MprisPlayerAdaptor::Play() {
  service_.post([this] {
    if (service_.fileOpen()) {
      service_.window().PlayCommand();
    }
  });
}

void MprisPlayerAdaptor::Seek(qlonglong offset) {
  // At 5000 ms an offset of -7000000 asks for -2000 ms, which MoveToCommand clamps to the start.
  // Offsets under 1000 microseconds divide to 0.
  service_.post([this, offset] {
    if (service_.fileOpen()) {
      // In milliseconds before the sum: no offset, INT64_MIN and INT64_MAX included, can make
      // it overflow.
      service_.window().MoveToCommand(qint64{service_.window().Player.position()} + offset / 1000);
    }
  });
}

void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath& trackId, qlonglong position) {
  service_.post([this, trackId, position] {
    // Checked when the step runs: if another file was opened since the call, the track id differs
    // and the old position is dropped. A position equal to the length passes.
    if (!service_.fileOpen() || trackId != service_.trackId() || position < 0 ||
        position > service_.length()) {
      return;
    }
    service_.window().MoveToCommand(position / 1000);
  });
}

void MprisPlayerAdaptor::OpenUri(const QString& uri) {
  const std::optional<QString> fileName = localFileOf(QUrl(uri, QUrl::StrictMode));
  if (!fileName) {
    // Refused here and not in a posted step, because an error reply needs the D-Bus call still
    // being handled.
    service_.refuseCall(QDBusError::errorString(QDBusError::InvalidArgs),
                        QStringLiteral("Nur lokale Dateien (file://) können geöffnet werden."));
    return;
  }
  service_.post([this, fileName = *fileName] { service_.window().OpenFileCommand(fileName); });
}
