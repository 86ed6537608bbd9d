// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/sound_track_facts.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <functional>

#include "tests/support/media_files.h"

namespace {

// The facts that tell why a sound's output could not start once libmpv has let go of the file:
// its rate and whether it holds a sample, from the container alone; nothing for what is no
// media or has no sound.
TEST(SoundTrackFacts, TheContainerTellsTheRateAndWhetherThereIsASample) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  struct Row {
    const char* name;
    std::function<QString()> make;
    std::optional<SoundTrackFacts> want;
  };
  const Row rows[] = {
      {"1 Hz WAV", [&] { return writeToneWav(dir.path(), "slow.wav", 5.0, 1, 0.25); },
       SoundTrackFacts{1, true}},
      {"WAV without samples", [&] { return writeToneWav(dir.path(), "nothing.wav", 0.0); },
       SoundTrackFacts{44100, false}},
      {"MP3", [&] { return writeToneMp3(dir.path(), "tone.mp3", 1.0); }, SoundTrackFacts{44100, true}},
      {"picture only", [&] { return writeY4mVideo(dir.path(), "clip.y4m", 5); }, std::nullopt},
      {"text", [&] { return writeTextFile(dir.path(), "notes.txt", "no media here\n"); }, std::nullopt},
      {"missing", [&] { return dir.filePath("missing.wav"); }, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const QString path = row.make();
    ASSERT_FALSE(path.isEmpty());
    const std::optional<SoundTrackFacts> got = readSoundTrackFacts(path);
    ASSERT_EQ(got.has_value(), row.want.has_value());
    if (got) {
      EXPECT_EQ(got->sampleRate, row.want->sampleRate);
      EXPECT_EQ(got->hasSamples, row.want->hasSamples);
    }
  }
}

}  // namespace
