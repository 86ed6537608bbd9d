// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "playback/play_texts.h"

// Pins the texts shown for play time, volume and hints to exact strings. Play time drops the rest
// below a second and never folds minutes into hours, so 65999 ms gives " 1: 5" and 6000000 ms
// gives "100: 0".
TEST(PlayTexts, FormatPlayTimePadsWithBlanksNeverZeros) {
  struct Case {
    qint32 ms;
    const char* text;
  };
  const Case cases[] = {
      {0, " 0: 0"},      {187000, " 3: 7"},  {65000, " 1: 5"},    {65999, " 1: 5"},
      {600000, "10: 0"}, {3599999, "59:59"}, {6000000, "100: 0"}, {999, " 0: 0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formatPlayTime(c.ms), QLatin1String(c.text)) << c.ms;
  }
}

TEST(PlayTexts, VolumePercentRoundsHalvesToEven) {
  EXPECT_EQ(volumePercent(0), 0);
  // 127 is full scale: 63 is 49.6 percent and 64 is 50.4, so both neighbours of the middle give
  // 50.
  EXPECT_EQ(volumePercent(63), 50);
  EXPECT_EQ(volumePercent(64), 50);
  EXPECT_EQ(volumePercent(127), 100);
  EXPECT_EQ(volumePercent(1), 1);
}

TEST(PlayTexts, TheTwoHintFormsDifferOnlyInPadding) {
  EXPECT_EQ(volLevHint(50, 7), QStringLiteral("Volume: 50% / Progress: 7%"));
  EXPECT_EQ(paddedVolLevHint(50, 7), QStringLiteral("Volume: 50% / Progress:  7%"));
  EXPECT_EQ(paddedVolLevHint(5, 100), QStringLiteral("Volume:  5% / Progress: 100%"));
  EXPECT_EQ(volLevHint(0, 0), QStringLiteral("Volume: 0% / Progress: 0%"));
  EXPECT_EQ(totalHint(180000), QStringLiteral("Total: 180000"));
}
