// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/support/device_player.h"

#include <QCoreApplication>
#include <QTimer>
#include <memory>

#include "playback/media_device.h"
#include "playback/mpv_backend.h"

namespace {
constexpr int kTickMs = 10;
}  // namespace

// The caller must have created the application object first, since the timers and the event loop
// here depend on it.
int playWithDevice(const char* file, int seconds) {
  MediaDevice device(std::make_unique<MpvBackend>());
  device.setFileName(QString::fromLocal8Bit(file));
  device.open();
  device.play();
  QTimer tick;
  tick.setTimerType(Qt::PreciseTimer);
  qint64 sink = 0;  // keeps the reads from being optimised away
  // At 10 ms a tick, 20 seconds make about 2000 ticks and so 10000 position reads.
  QObject::connect(&tick, &QTimer::timeout, [&] {
    for (int i = 0; i < 5; ++i) {
      sink += device.position();
    }
    sink += device.length();
  });
  tick.start(kTickMs);
  // This timer ends the loop, not the end of the file.
  QTimer::singleShot(seconds * 1000, qApp, &QCoreApplication::quit);
  QCoreApplication::exec();
  return sink == -1 ? 1 : 0;
}
