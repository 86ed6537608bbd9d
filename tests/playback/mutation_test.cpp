// SPDX-License-Identifier: GPL-3.0-or-later
// Byte mutations of small generated media (WAV, MP3, MPEG program stream, MP4) through the real
// backend, with a fixed seed so every run sees the same files: each one either plays or fails
// with a German text, no operation hangs, and the device opens a good file afterwards. Run in
// the sanitizer build as well, where a memory error in the engine's handling shows.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <iostream>
#include <memory>
#include <random>

#include "playback/media_device.h"
#include "playback/media_device_error.h"
#include "playback/mpv_backend.h"
#include "tests/support/media_files.h"

namespace {

constexpr int kMutationsPerSeed = 50;
constexpr quint32 kSeed = 20261212;
// An operation that takes longer than the open bound and a margin counts as a hang.
constexpr int kHangBoundMs = MpvBackend::kOpenTimeoutMs + 3000;
constexpr int kPlayMs = 60;

struct SeedKind {
  const char* name;
  std::function<QString(const QString& dir)> write;
};

const SeedKind kSeeds[] = {
    {"wav", [](const QString& dir) { return writeToneWav(dir, "seed.wav", 0.5, 22050); }},
    {"mp3", [](const QString& dir) { return writeToneMp3(dir, "seed.mp3", 0.5); }},
    {"mpg",
     [](const QString& dir) {
       return writeWithFfmpeg(dir, "seed.mpg",
                              {"-f", "lavfi", "-i", "testsrc2=size=96x64:rate=25:duration=0.5", "-f", "lavfi",
                               "-i", "sine=duration=0.5", "-c:v", "mpeg2video", "-c:a", "mp2", "-f", "vob"});
     }},
    {"mp4",
     [](const QString& dir) {
       return writeWithFfmpeg(dir, "seed.mp4",
                              {"-f", "lavfi", "-i", "testsrc2=size=96x64:rate=25:duration=0.5", "-f", "lavfi",
                               "-i", "sine=duration=0.5", "-c:v", "mpeg4", "-c:a", "aac", "-f", "mp4"});
     }},
};

// One mutation of `bytes`: a few bytes overwritten (mostly in the header, where parsers
// decide), a cut, or a run of bytes repeated.
QByteArray mutate(QByteArray bytes, std::mt19937& random) {
  const auto pick = [&](qsizetype below) {
    return qsizetype(std::uniform_int_distribution<qint64>(0, std::max<qint64>(below - 1, 0))(random));
  };
  switch (pick(4)) {
    case 0:
    case 1: {
      const qsizetype range = pick(2) == 0 ? std::min<qsizetype>(bytes.size(), 512) : bytes.size();
      for (qsizetype n = 1 + pick(8); n > 0; --n) {
        bytes[pick(range)] = char(pick(256));
      }
      break;
    }
    case 2:
      bytes.truncate(pick(bytes.size()));
      break;
    default: {
      const qsizetype from = pick(bytes.size());
      const QByteArray run = bytes.mid(from, 1 + pick(64));
      bytes.insert(pick(bytes.size()), run.repeated(1 + int(pick(16))));
      break;
    }
  }
  return bytes;
}

class Mutations : public ::testing::TestWithParam<SeedKind> {};

TEST_P(Mutations, EachPlaysOrFailsWithATextAndNothingHangs) {
  QTemporaryDir dir;
  const QString seedPath = GetParam().write(dir.path());
  if (seedPath.isEmpty()) {
    GTEST_SKIP() << "no ffmpeg to write the seed";
  }
  QFile seedFile(seedPath);
  ASSERT_TRUE(seedFile.open(QIODevice::ReadOnly));
  const QByteArray seed = seedFile.readAll();
  const QString good = writeToneWav(dir.path(), "good.wav", 0.5, 22050);
  std::mt19937 random(kSeed + quint32(qHash(QByteArray(GetParam().name))));
  MediaDevice device(std::make_unique<MpvBackend>());

  int opened = 0;
  int refused = 0;
  int hangs = 0;
  QElapsedTimer clock;
  for (int i = 0; i < kMutationsPerSeed; ++i) {
    SCOPED_TRACE(i);
    QFile file(dir.path() + QStringLiteral("/mutant.") + QLatin1String(GetParam().name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(mutate(seed, random));
    file.close();
    device.setFileName(file.fileName());
    clock.start();
    try {
      device.open();
      ++opened;
      device.play();
      const QDeadlineTimer played(kPlayMs);
      while (!played.hasExpired() && device.isOpen()) {
        QCoreApplication::processEvents();
        device.position();
        QThread::msleep(5);
      }
      device.setPosition(device.length() / 2);
      device.close();
    } catch (const MediaDeviceError& error) {
      ++refused;
      EXPECT_FALSE(error.message().isEmpty());
      EXPECT_NE(error.message(), QString::fromUtf8(kUnknownErrorText));
    }
    if (clock.elapsed() > kHangBoundMs) {
      ++hangs;
      ADD_FAILURE() << "mutation " << i << " held the device for " << clock.elapsed() << " ms";
    }
  }
  device.setFileName(good);
  EXPECT_NO_THROW(device.open());
  EXPECT_EQ(device.length(), 500);
  std::cout << GetParam().name << ": " << kMutationsPerSeed << " mutations, " << opened << " opened, "
            << refused << " refused with a text, " << hangs << " hangs\n";
}

std::string seedName(const ::testing::TestParamInfo<SeedKind>& seed) {
  return seed.param.name;
}

INSTANTIATE_TEST_SUITE_P(Seeds, Mutations, ::testing::ValuesIn(kSeeds), seedName);

}  // namespace
