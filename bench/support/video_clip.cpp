// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/support/video_clip.h"

#include "tests/support/media_files.h"

QString writeVideoClip(const QString& dir, const QString& name, int seconds) {
  const QString duration = QString::number(seconds);
  return writeWithFfmpeg(
      dir, name,
      {"-f", "lavfi", "-i", QStringLiteral("testsrc2=size=320x240:rate=25:duration=%1").arg(duration), "-f",
       "lavfi", "-i", QStringLiteral("sine=frequency=440:duration=%1").arg(duration), "-c:v", "libx264",
       "-preset", "veryfast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-f", "mp4"});
}
