// SPDX-License-Identifier: GPL-3.0-or-later
// A file is lost when a read of it has not returned for the bound, whatever the playback clock
// does: shares that stop answering (a FUSE file system served by the test) are given up with
// the German "file lost" text within the bound, and files whose clock stands still for healthy
// reasons (a slideshow's long frames, a slow but living share) play on.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <functional>
#include <iostream>
#include <memory>
#include <vector>

#include "playback/bounded_work.h"
#include "playback/media_device.h"
#include "playback/media_device_error.h"
#include "playback/mpv_backend.h"
#include "tests/support/bad_media.h"
#include "tests/support/media_files.h"
#include "tests/support/midi_writer.h"
#include "tests/support/pattern_media.h"
#include "tests/support/real_playback_window.h"
#include "tests/support/stalling_fuse.h"
#include "tests/support/thrown_text.h"

namespace {

// A shorter read bound than the program's, so the table below stays quick.
constexpr int kTestReadBoundMs = 1500;
// What the device may take beyond the bound to say so (event rounds, the engine's own waits).
constexpr int kSlackMs = 1500;

QByteArray contentOf(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString fileLostText() {  // as the user reads it
  return QString::fromUtf8(
      "Die Datei antwortet nicht mehr (ihre Daten kommen nicht an); die Wiedergabe wurde abgebrochen.");
}

struct Device {
  explicit Device(int readBoundMs) {
    auto real = std::make_unique<MpvBackend>(readBoundMs);
    backend = real.get();
    device = std::make_unique<MediaDevice>(std::move(real));
  }
  MpvBackend* backend;
  std::unique_ptr<MediaDevice> device;
};

// Each kind of file the open dialog offers, on a share that stops answering after its first
// 64 KiB or at once: the open says the file is lost within the bound (whichever look at the
// file meets the stall first: ours before the open or the engine's), the device stays usable,
// and a good file opens right after it.
TEST(StalledReads, AnOpenOfAStalledFileSaysSoWithinTheBound) {
  QTemporaryDir dir;
  const QString good = writeToneWav(dir.path(), "good.wav", 1.0);
  const QString wav = writeToneWav(dir.path(), "tone.wav", 5.0);
  const QString mp3 = writeToneMp3(dir.path(), "tone.mp3", 5.0);
  const QString m1v = writePatternMedia(dir.path(), "clip", patternMediaFor("m1v"), 5);
  ASSERT_FALSE(mp3.isEmpty());
  ASSERT_FALSE(m1v.isEmpty());
  // A MIDI file large enough to stall after 64 KiB: a long run of notes.
  SmfTrack notes;
  for (int i = 0; i < 20000; ++i) {
    notes.noteOn(i == 0 ? 0 : 24, 0, kKeyA4).noteOff(24, 0, kKeyA4);
  }
  notes.end();
  const QByteArray midi = smfFile(0, 96, {notes});
  // A playlist whose own bytes stall: the entry is never learned.
  QByteArray playlist = "#EXTM3U\n" + QByteArray(70000, '#') + "\n" + good.toUtf8() + "\n";
  // A RIFF file that the Multimedia Movie look reads: with its head answered, it is known for
  // what it is.
  QByteArray riff = "RIFF" + QByteArray(4, '\0') + "RMMP" + QByteArray(100000, '\0');

  struct Row {
    const char* name;
    QString fileName;
    QByteArray content;
    int resultWithItsHead = MediaBackend::kResultFileLost;  // when the first 64 KiB are answered
  };
  const Row rows[] = {
      {"WAV", "tone.wav", contentOf(wav)},
      {"MP3", "tone.mp3", contentOf(mp3)},
      {"MIDI", "song.mid", midi},
      {"M3U playlist", "list.m3u", playlist},
      {"RIFF (MMM look)", "movie.mmm", riff, MpvBackend::kErrorMultimediaMovie},
      {"raw MPEG video", "clip.m1v", contentOf(m1v)},
  };
  Device d(kTestReadBoundMs);
  // libmpv is loaded and its engine started by the first open; that is not what is timed here.
  d.device->setFileName(good);
  ASSERT_NO_THROW(d.device->open());
  for (const Row& row : rows) {
    for (const qint64 answered : {qint64(64 * 1024), qint64(0)}) {
      SCOPED_TRACE(std::string(row.name) + ", stalling after " + std::to_string(answered) + " bytes");
      ASSERT_GT(row.content.size(), answered + 1);
      StallingFuse share(row.fileName, row.content, answered);
      if (!share.isMounted()) {
        GTEST_SKIP() << "no FUSE mount here (" << share.whyNot().toStdString() << ")";
      }
      QElapsedTimer clock;
      clock.start();
      d.device->setFileName(share.filePath());
      const int expected = answered > 0 ? row.resultWithItsHead : MediaBackend::kResultFileLost;
      EXPECT_EQ(thrownText([&] { d.device->open(); }), d.backend->errorText(expected));
      const qint64 took = clock.elapsed();
      EXPECT_LT(took, kTestReadBoundMs + kSlackMs);
      EXPECT_FALSE(d.device->isOpen());
      std::cout << row.name << " stalling after " << answered << " bytes: said after " << took << " ms\n";

      d.device->setFileName(good);
      EXPECT_NO_THROW(d.device->open());
      EXPECT_EQ(d.device->length(), 1000);
      // ... while the stalled read still waits: the open did not wait for the engine (or the
      // look) left in it, which ends only when the share goes. (How long the open takes is the
      // start of a new engine, seconds on a busy machine under the sanitizers.)
      if (expected == MediaBackend::kResultFileLost) {
        EXPECT_GT(share.heldReads(), 0);
      }
    }
  }
}

// A file that plays into a part of the share that never answers, by playing on or by a seek,
// is given up within the bound, halted or not.
TEST(StalledReads, PlayingOrSeekingIntoAStallGivesTheFileUp) {
  QTemporaryDir dir;
  const QByteArray tone = contentOf(writeToneSequenceWav(dir.path(), "source.wav", {{440, 60.0}}));
  constexpr qint64 kAnswered = 1024 * 1024;  // about 6 s of the stereo tone
  struct Row {
    const char* name;
    std::function<void(MediaDevice&)> intoTheStall;
  };
  const Row rows[] = {
      {"a seek while playing",
       [](MediaDevice& d) {
         d.setPosition(40000);
         d.play();
       }},
      {"a halted seek", [](MediaDevice& d) { d.setPosition(40000); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    StallingFuse share(QStringLiteral("stall.wav"), tone, kAnswered);
    if (!share.isMounted()) {
      GTEST_SKIP() << "no FUSE mount here (" << share.whyNot().toStdString() << ")";
    }
    Device d(kTestReadBoundMs);
    d.device->setFileName(share.filePath());
    ASSERT_NO_THROW(d.device->open());
    d.device->play();
    ASSERT_TRUE(runUntil([&] { return d.device->position() > 200; }, 5000));
    QElapsedTimer clock;
    clock.start();
    row.intoTheStall(*d.device);
    ASSERT_TRUE(runUntil(
        [&] {
          d.device->position();
          return !d.device->isOpen();
        },
        kTestReadBoundMs + kSlackMs + 2000));
    std::cout << row.name << ": given up after " << clock.elapsed() << " ms\n";
    EXPECT_EQ(d.device->lastError(), MediaBackend::kResultFileLost);
    EXPECT_EQ(thrownText([&] { d.device->play(); }), fileLostText());
  }
}

// A share that is slow but alive: every read past the first 256 KiB takes 6 s, below the
// program's bound. The file plays on; meanwhile the position halts where it is rather than
// running away from what is heard, and it never goes back.
TEST(StalledReads, ASlowButLivingSharePlaysOn) {
  constexpr int kSlowReadMs = 6000;
  static_assert(kSlowReadMs < MpvBackend::kReadBoundMs);
  constexpr qint64 kAnswered = 256 * 1024;
  // What the answered bytes hold: the stereo 16-bit tone at 44.1 kHz after its 44-byte head.
  constexpr qint32 kAnsweredMs = qint32((kAnswered - 44) * 1000 / (44100 * 4));
  QTemporaryDir dir;
  const QByteArray tone = contentOf(writeToneSequenceWav(dir.path(), "source.wav", {{440, 30.0}}));
  StallingFuse share(QStringLiteral("slow.wav"), tone, kAnswered, kSlowReadMs);
  if (!share.isMounted()) {
    GTEST_SKIP() << "no FUSE mount here (" << share.whyNot().toStdString() << ")";
  }
  Device d(MpvBackend::kReadBoundMs);
  d.device->setFileName(share.filePath());
  ASSERT_NO_THROW(d.device->open());
  d.device->play();
  qint32 previous = 0;
  qint32 highest = 0;
  const QDeadlineTimer deadline(2 * kSlowReadMs + 4000);
  while (!deadline.hasExpired() && d.device->isOpen()) {
    const qint32 now = d.device->position();
    EXPECT_GE(now, previous);
    previous = now;
    highest = std::max(highest, now);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(10);
  }
  EXPECT_TRUE(d.device->isOpen()) << "a slow share was taken for a stalled one";
  EXPECT_EQ(d.device->lastError(), 0);
  // The position went past what the first 256 KiB hold: a slow read came and playing went on.
  // (How far past depends on the machine, 100 to 340 ms here: a 64 KiB read holds 370 ms of the
  // tone, and once run dry the engine waits for more than two of them before it plays on.)
  EXPECT_GT(highest, kAnsweredMs + 20);
}

// Videos whose frames are seconds apart: the engine's clock stands still between frames while
// every read returns at once. They play to their end, no box. (All at once, each on a device of
// its own, so the test takes one video's time.)
TEST(StalledReads, SlideshowVideosPlayToTheirEnd) {
  QTemporaryDir dir;
  struct Row {
    const char* name;
    const char* rate;
    QStringList encode;
  };
  const Row rows[] = {
      {"slides5.avi", "1/5", {"-c:v", "mpeg4", "-f", "avi"}},
      {"slides6.avi", "1/6", {"-c:v", "mpeg4", "-f", "avi"}},
      {"slides5.wmv", "1/5", {"-c:v", "wmv2", "-f", "asf"}},
      {"slides6.mov", "1/6", {"-c:v", "mpeg4", "-f", "mov"}},
      {"slides5.ivf", "1/5", {"-c:v", "libvpx", "-f", "ivf"}},
  };
  std::vector<std::unique_ptr<Device>> devices;
  std::vector<qint32> lengths;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const QString file = writeWithFfmpeg(
        dir.path(), row.name,
        QStringList{"-f", "lavfi", "-i", QStringLiteral("testsrc=size=160x120:rate=%1").arg(row.rate), "-t",
                    "12", "-an"} +
            row.encode);
    ASSERT_FALSE(file.isEmpty());
    auto d = std::make_unique<Device>(MpvBackend::kReadBoundMs);
    d->device->setFileName(file);
    ASSERT_NO_THROW(d->device->open());
    lengths.push_back(d->device->length());
    ASSERT_GE(lengths.back(), 10000);
    devices.push_back(std::move(d));
  }
  for (const auto& d : devices) {
    d->device->play();
  }
  const qint32 longest = *std::max_element(lengths.begin(), lengths.end());
  runUntil(
      [&] {
        bool all = true;
        for (size_t i = 0; i < devices.size(); ++i) {
          const MediaDevice& device = *devices[i]->device;
          all = all && (!device.isOpen() || devices[i]->device->position() == lengths[i]);
        }
        return all;
      },
      longest + 4000);
  for (size_t i = 0; i < devices.size(); ++i) {
    SCOPED_TRACE(rows[i].name);
    EXPECT_TRUE(devices[i]->device->isOpen());
    EXPECT_EQ(devices[i]->device->lastError(), 0);
    EXPECT_EQ(devices[i]->device->position(), lengths[i]);
  }
}

// The process's threads, open descriptors and resident memory now.
struct Footprint {
  int threads = 0;
  int descriptors = 0;
  qint64 residentMb = 0;

  static Footprint now() {
    return {int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size()),
            int(QDir(QStringLiteral("/proc/self/fd"))
                    .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)
                    .size()),
            residentBytes() / (1024 * 1024)};
  }
};

std::ostream& operator<<(std::ostream& out, const Footprint& f) {
  return out << f.threads << " threads, " << f.descriptors << " descriptors, " << f.residentMb << " MB";
}

// A file on a share that stops answering, played into the stall, given up and opened again, 30
// times: the first stall leaves one engine behind, caught in its read; every later open of a
// file there (by its own name or through a link from elsewhere) is refused at once with the same
// text, and costs no thread, descriptor or memory. When the share answers again, the left
// engine ends, its memory is given back, and the share's files play again.
TEST(StalledReads, RepeatedStallsOnOneShareLeaveOneEngineBehind) {
  QTemporaryDir dir;
  const QString good = writeToneWav(dir.path(), "good.wav", 1.0);
  const QByteArray tone = contentOf(writeToneSequenceWav(dir.path(), "source.wav", {{440, 20.0}}));
  constexpr qint64 kAnswered = 256 * 1024;  // about 1.5 s of the stereo tone
  constexpr int kCycles = 30;
  StallingFuse share(QStringLiteral("stall.wav"), tone, kAnswered);
  if (!share.isMounted()) {
    GTEST_SKIP() << "no FUSE mount here (" << share.whyNot().toStdString() << ")";
  }
  const QString link = dir.path() + "/link.wav";
  ASSERT_TRUE(QFile::link(share.filePath(), link));

  Device d(kTestReadBoundMs);
  d.device->setFileName(good);
  d.device->open();
  d.device->play();
  ASSERT_TRUE(runUntil([&] { return d.device->position() > 100; }, 5000));
  const Footprint before = Footprint::now();

  std::optional<Footprint> afterFirst;
  for (int cycle = 0; cycle < kCycles; ++cycle) {
    SCOPED_TRACE("cycle " + std::to_string(cycle));
    d.device->setFileName(cycle % 2 == 0 ? share.filePath() : link);
    QElapsedTimer clock;
    clock.start();
    const QString openText = thrownText([&] { d.device->open(); });
    if (cycle == 0) {
      ASSERT_EQ(openText, QString());
      d.device->play();
      ASSERT_TRUE(runUntil(
          [&] {
            d.device->position();
            return !d.device->isOpen();
          },
          kTestReadBoundMs + kSlackMs + 4000));
      EXPECT_EQ(d.device->lastError(), MediaBackend::kResultFileLost);
      // A file elsewhere opens, on a new engine; the refused opens below then start none, and
      // what they take is the refusal alone.
      d.device->setFileName(good);
      EXPECT_NO_THROW(d.device->open());
      afterFirst = Footprint::now();
      continue;
    }
    EXPECT_EQ(openText, fileLostText());
    EXPECT_LT(clock.elapsed(), 1000) << "an open on the stalled share waited for it";
  }
  const Footprint afterAll = Footprint::now();
  std::cout << "before: " << before << "; after the first stall: " << *afterFirst << "; after " << kCycles
            << ": " << afterAll << "\n";
  // A thread or descriptor of the running engine may come and go between two counts (its
  // workers start and end as they are needed); a refused open that cost one would leave 29.
  constexpr int kComingAndGoing = 2;
  EXPECT_LE(afterAll.threads, afterFirst->threads + kComingAndGoing);
  EXPECT_LE(afterAll.descriptors, afterFirst->descriptors + kComingAndGoing);
  if (kResidentMemoryIsTheProgramsOwn) {
    EXPECT_LE(afterAll.residentMb, afterFirst->residentMb + 16);
  }
  EXPECT_LE(MpvBackend::teardownsRunning(), 1);

  // Files elsewhere play meanwhile.
  d.device->setFileName(good);
  EXPECT_NO_THROW(d.device->open());
  EXPECT_EQ(d.device->length(), 1000);

  // The share answers again: the left engine ends and gives its memory back.
  share.release();
  ASSERT_TRUE(runUntil([] { return MpvBackend::teardownsRunning() == 0; }, 5000));
  // The teardown's thread counts itself out just before it ends.
  runUntil([&] { return Footprint::now().threads <= before.threads; }, 2000);
  const Footprint released = Footprint::now();
  std::cout << "after the share answered: " << released << "\n";
  EXPECT_LE(released.threads, before.threads);
  if (kResidentMemoryIsTheProgramsOwn) {
    EXPECT_LE(released.residentMb, before.residentMb + 8);
  }
  d.device->setFileName(share.filePath());
  EXPECT_NO_THROW(d.device->open());
}

// Work that never returns is left to its thread; the caller goes on after the bound, and the
// result comes to nothing.
TEST(BoundedWork, WorkThatDoesNotReturnIsLeftAfterTheBound) {
  auto gate = std::make_shared<std::atomic<bool>>(false);
  QElapsedTimer clock;
  clock.start();
  const std::optional<int> result = bounded_work::resultWithin<int>(
      [gate] {
        while (!gate->load()) {
          QThread::msleep(5);
        }
        return 1;
      },
      std::chrono::milliseconds(200));
  EXPECT_FALSE(result.has_value());
  EXPECT_LT(clock.elapsed(), 2000);
  EXPECT_EQ(bounded_work::leftRunning(), 1);
  gate->store(true);
  EXPECT_TRUE(runUntil([] { return bounded_work::leftRunning() == 0; }, 2000));
  EXPECT_EQ(bounded_work::resultWithin<int>([] { return 7; }, std::chrono::milliseconds(2000)), 7);
}

}  // namespace
