// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/stream_duration.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "tests/support/media_files.h"
#include "tests/support/pattern_media.h"

namespace {

constexpr int kSeconds = 5;
constexpr qint64 kDurationMs = kSeconds * 1000;

class StreamDurationTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }

  QTemporaryDir dir;
};

// Raw streams, whose length libavformat guesses from the bit rate, are measured to within a
// frame; files whose container knows their length are not scanned at all.
TEST_F(StreamDurationTest, OnlyEstimatedLengthsAreScannedAndComeOutRight) {
  for (const PatternMedia& kind : patternMedia()) {
    SCOPED_TRACE(kind.suffix);
    const QString path = writePatternMedia(dir.path(), "media", kind, kSeconds);
    ASSERT_FALSE(path.isEmpty());
    const std::optional<qint64> scanned = scannedStreamDurationMs(path);
    ASSERT_EQ(scanned.has_value(), kind.estimated);
    if (scanned) {
      EXPECT_NEAR(double(*scanned), double(kDurationMs), kind.toleranceMs);
    }
  }
}

TEST_F(StreamDurationTest, AScanPastItsLimitsLeavesTheEstimate) {
  const PatternMedia& m1v = patternMediaFor("m1v");
  const QString path = writePatternMedia(dir.path(), "media", m1v, kSeconds);
  ASSERT_FALSE(path.isEmpty());
  const qint64 size = QFile(path).size();
  struct Row {
    const char* name;
    StreamScanLimits limits;
    bool scanned;
  };
  const Row rows[] = {
      {"within both limits", {size, std::chrono::seconds(60), {}}, true},
      {"one byte too large", {size - 1, std::chrono::seconds(60), {}}, false},
      {"no time", {size, std::chrono::milliseconds(0), {}}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(scannedStreamDurationMs(path, row.limits).has_value(), row.scanned);
  }
}

// Nothing that is not a readable media file gives a length, and a FIFO is never opened (that
// would wait for a writer forever).
TEST_F(StreamDurationTest, NoLengthFromWhatIsNoMediaFile) {
  const QString fifo = QDir(dir.path()).absoluteFilePath("pipe.m1v");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  QDir(dir.path()).mkdir("folder.m1v");
  const QString names[] = {
      QDir(dir.path()).absoluteFilePath("missing.m1v"),
      writeEmptyFile(dir.path(), "empty.m1v"),
      fifo,
      QDir(dir.path()).absoluteFilePath("folder.m1v"),
  };
  for (const QString& name : names) {
    SCOPED_TRACE(name.toStdString());
    EXPECT_FALSE(scannedStreamDurationMs(name).has_value());
  }
}

}  // namespace
