// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/support/video_clip.h"

#include "tests/support/media_files.h"

// Has ffmpeg generate both inputs, a test picture at 25 frames a second and a 440 Hz sine; they
// get the same duration, so neither stream outlasts the other by design.
QString writeVideoClip(const QString& dir, const QString& name, int seconds, QSize size) {
  const QString duration = QString::number(seconds);
  return writeWithFfmpeg(
      dir, name,
      {"-f", "lavfi", "-i",
       QStringLiteral("testsrc2=size=%1x%2:rate=25:duration=%3")
           .arg(size.width())
           .arg(size.height())
           .arg(duration),
       "-f", "lavfi", "-i", QStringLiteral("sine=frequency=440:duration=%1").arg(duration), "-c:v", "libx264",
       "-preset", "veryfast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-f", "mp4"});
}
