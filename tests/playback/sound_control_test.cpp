// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "playback/sound_control.h"
#include "playback/wave_out.h"
#include "tests/support/fake_wave_out.h"

// Drives SoundControl against a fake wave output, then EngineWaveOut against a recording engine
// level. A slider value from 0 to 127 is multiplied by 512 and written to both 16-bit halves of
// one level word; EngineWaveOut turns such a word into a percentage. Slider 127 gives 65024 per
// channel, so the top of the slider is 99.22 percent and not 100.
TEST(SoundControl, WritesTheSliderLevelToBothChannels) {
  struct Case {
    quint8 slider;
    quint32 channel;
    double enginePercent;
  };
  const Case cases[] = {
      {0, 0, 0.0}, {1, 512, 0.78}, {63, 32256, 49.22}, {64, 32768, 50.0}, {127, 65024, 99.22},
  };
  for (const Case& c : cases) {
    FakeWaveOut out;
    out.outputs = {{}};
    SoundControl sound(&out);
    sound.Wave.setVolume(c.slider);
    ASSERT_EQ(out.writes.size(), 1u) << int(c.slider);
    EXPECT_EQ(out.writes[0].level, c.channel | (c.channel << 16)) << int(c.slider);
    EXPECT_NEAR(EngineWaveOut::percentOfLevel(out.writes[0].level), c.enginePercent, 0.01) << int(c.slider);
  }
}

TEST(SoundControl, ChoosesTheFirstOutputWithVolumeControlOnce) {
  FakeWaveOut out;
  // The first output has no volume control, so the second one, id 1, must be taken, and the third
  // must not replace it.
  out.outputs = {{.hasVolume = false}, {.hasVolume = true}, {.hasVolume = true}};
  SoundControl sound(&out);
  ASSERT_TRUE(sound.Wave.device().has_value());
  EXPECT_EQ(*sound.Wave.device(), 1u);
  out.outputs[0].hasVolume = true;  // an output that changes later is not looked at again
  sound.Wave.setVolume(10);
  EXPECT_EQ(out.writes.at(0).id, 1u);
  EXPECT_FALSE(sound.Midi.device().has_value());
  EXPECT_FALSE(sound.Cd.device().has_value());
}

TEST(SoundControl, WithoutAnOutputNothingIsStoredOrCalled) {
  FakeWaveOut out;
  out.outputs = {{.hasVolume = false}};
  SoundControl sound(&out);
  sound.Wave.setVolume(100);
  EXPECT_TRUE(out.writes.empty());
  EXPECT_EQ(sound.Wave.volume(), 0);

  // A null output is allowed and behaves like a machine without a usable device.
  SoundControl none(nullptr);
  none.Wave.setVolume(100);
  EXPECT_EQ(none.Wave.volume(), 0);
}

TEST(SoundControl, AFailedWriteKeepsItsCodeAndRaisesNothing) {
  FakeWaveOut out;
  out.outputs = {{}};
  // Only the result of writing is changed; the output is still found and chosen, so the error
  // comes from setVolume.
  out.setResult = WaveOut::kFailed;
  SoundControl sound(&out);
  EXPECT_NO_THROW(sound.Wave.setVolume(64));
  EXPECT_EQ(sound.Wave.lastError(), WaveOut::kFailed);
  out.setResult = WaveOut::kNoError;
  sound.Wave.setVolume(64);
  // The code belongs to the latest write: a success clears the earlier failure.
  EXPECT_EQ(sound.Wave.lastError(), WaveOut::kNoError);
}

TEST(SoundControl, ReadingTakesLevelAndBalanceFromTheOutput) {
  FakeWaveOut out;
  // The low half is the left channel and the high half the right one.
  out.outputs = {{.hasVolume = true, .level = 32768u | (16384u << 16)}};
  SoundControl sound(&out);
  EXPECT_EQ(sound.Wave.volume(), (32768 + 16384) / 512);
  // 32768 of 49152 is 66.7 percent.
  EXPECT_EQ(sound.Wave.balance(), 67);  // the left channel's share, rounded
}

namespace {
// Stands in for the engine and keeps the last percentage it was given. It stores the value even
// when accept is false, so a refusal shows only in the return value.
class RecordingLevel : public OutputLevel {
 public:
  bool setOutputVolume(double percent) override {
    percent_ = percent;
    return accept;
  }
  double outputVolume() const override { return percent_; }
  bool accept = true;
  double percent_ = 100.0;
};
}  // namespace

TEST(EngineWaveOut, TurnsChannelWordsIntoTheEngineVolume) {
  RecordingLevel level;
  EngineWaveOut out(level);
  WaveOutCaps caps;
  EXPECT_EQ(out.deviceCount(), 1u);
  EXPECT_EQ(out.capabilities(0, caps), WaveOut::kNoError);
  EXPECT_TRUE(caps.hasVolume);
  EXPECT_EQ(out.setVolume(0, SoundValue::levelFor(127)), WaveOut::kNoError);
  EXPECT_NEAR(level.outputVolume(), 99.22, 0.01);
  EXPECT_EQ(out.setVolume(0, 0), WaveOut::kNoError);
  EXPECT_EQ(level.outputVolume(), 0.0);
  level.accept = false;
  EXPECT_EQ(out.setVolume(0, 0xFFFFFFFFu), WaveOut::kFailed);
  // The level still refuses here, yet the answer is kBadDevice: a wrong id must be told apart from
  // a failed write, and 0 is the only valid id.
  EXPECT_EQ(out.setVolume(1, 0), WaveOut::kBadDevice);
}
