// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/mpv_library.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "playback/ffmpeg_library.h"
#include "playback/fluidsynth_library.h"

namespace {

// The libraries the program is built with open, have the headers' versions and every function
// the program calls.
TEST(LazyLibraries, TheInstalledLibrariesAreUsable) {
  struct Row {
    const char* what;
    const LazyLibrary& library;
  };
  const Row rows[] = {{"libmpv", programMpvLibrary()},
                      {"FFmpeg", programFfmpegLibrary()},
                      {"FluidSynth", programFluidSynthLibrary()}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_TRUE(row.library.usable()) << row.library.error().toStdString();
    EXPECT_EQ(row.library.error().toStdString(), "");
  }
  EXPECT_TRUE(openMpvLibrary(kMpvLibraryFile).usable());
}

// What is not libmpv, or not the libmpv of the program's client API, is not used, and the
// reason names what was wrong.
TEST(LazyLibraries, WhatIsNotTheProgramsLibmpvIsRefusedWithItsReason) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QByteArray missing = QFile::encodeName(dir.filePath(QStringLiteral("libmpv.so.2")));
  const QByteArray text = QFile::encodeName(dir.filePath(QStringLiteral("text.so")));
  QFile file(QFile::decodeName(text));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("not a library\n");
  file.close();
  struct Row {
    const char* what;
    QByteArray file;
    QString reason;
  };
  const Row rows[] = {
      {"no such file", missing, QFile::decodeName(missing)},
      {"a text file", text, QFile::decodeName(text)},
      {"a library without libmpv's functions", "libz.so.1",
       QStringLiteral("mpv_client_api_version is missing")},
      {"libmpv of client API 1", QUORVI_FAKE_LIBMPV_1, QStringLiteral("client API 1.109, not 2.x")},
      {"libmpv of client API 2 without its functions", QUORVI_FAKE_LIBMPV_2,
       QStringLiteral("mpv_create is missing")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const LazyLibrary library = openMpvLibrary(row.file.constData());
    EXPECT_FALSE(library.usable());
    EXPECT_TRUE(library.error().contains(row.reason)) << library.error().toStdString();
  }
}

}  // namespace
