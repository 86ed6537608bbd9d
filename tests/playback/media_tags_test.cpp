// SPDX-License-Identifier: GPL-3.0-or-later
// The tags the desktop's media controls show, read by the real backend from files FFmpeg wrote.
#include <QTemporaryDir>
#include <memory>

#include <gtest/gtest.h>

#include "playback/media_device.h"
#include "playback/mpv_backend.h"
#include "tests/support/media_files.h"

// One device serves every row with no close() in between, so a row also checks that the tags of
// the file before it are gone: untagged.wav must read empty straight after tagged.ogg.
TEST(MediaTags, TheRealBackendReadsTitleArtistAndAlbumInAnyCase) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  auto real = std::make_unique<MpvBackend>();
  // The engine has to start while this pointer still owns the backend; the move into the device
  // below leaves it null.
  ASSERT_TRUE(real->startEngine());
  MediaDevice device(std::move(real));
  // A row's -metadata arguments are appended after this input, which makes ffmpeg apply them to
  // the file it writes.
  const QStringList tone = {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                            QStringLiteral("sine=frequency=440:duration=1")};
  struct Row {
    const char* name;
    QStringList tags;  // ffmpeg -metadata arguments
    MediaTags expected;
  };
  const Row rows[] = {
      // ID3v2 in an MP3.
      {"tagged.mp3",
       {"-metadata", "title=Abendlied", "-metadata", "artist=Kammerchor", "-metadata", "album=Lieder"},
       {"Abendlied", "Kammerchor", "Lieder"}},
      // Vorbis comments name their keys in capitals.
      {"tagged.ogg",
       {"-metadata", "TITLE=Morgenlied", "-metadata", "ARTIST=Chor"},
       {"Morgenlied", "Chor", ""}},
      {"untagged.wav", {}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const QString file = writeWithFfmpeg(dir.path(), QString::fromLatin1(row.name), tone + row.tags);
    ASSERT_FALSE(file.isEmpty()) << "ffmpeg could not write the file";
    device.setFileName(file);
    device.open();
    // Read without polling, so the tags must be there by the time open() returns.
    const MediaTags tags = device.tags();
    EXPECT_EQ(tags.title, row.expected.title);
    EXPECT_EQ(tags.artist, row.expected.artist);
    EXPECT_EQ(tags.album, row.expected.album);
  }
  device.close();
  EXPECT_TRUE(device.tags().title.isEmpty());
}
