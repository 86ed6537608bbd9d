// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/mpv_backend.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>

#include "playback/file_name.h"
#include "playback/media_device.h"
#include "playback/media_device_error.h"
#include "playback/reference_file.h"
#include "playback/video_surface.h"
#include "tests/support/bad_media.h"
#include "tests/support/media_files.h"
#include "tests/support/pattern_media.h"
#include "tests/support/stalling_fuse.h"
#include "tests/support/thrown_text.h"

namespace {

// Bound for the polls below; a healthy run needs a fraction of it.
constexpr int kPollBoundMs = 8000;

// Runs the event loop (queued libmpv events and frames) until `done` holds or the bound passed.
bool pollUntil(const std::function<bool()>& done) {
  const QDeadlineTimer deadline(kPollBoundMs);
  while (!done()) {
    if (deadline.hasExpired()) {
      return false;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(2);
  }
  return true;
}

void runEventsFor(int ms) {
  const QDeadlineTimer deadline(ms);
  while (!deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(2);
  }
}

class RecordingSurface : public VideoSurface {
 public:
  void showVideoFrame(const QImage& frame, const QRect& target) override {
    frames.push_back(frame);
    targets.push_back(target);
  }
  void clearVideoFrame() override { ++clears; }
  QRect visibleArea() const override { return area; }

  std::vector<QImage> frames;
  std::vector<QRect> targets;
  int clears = 0;
  // As large as the largest picture decoded: every frame is seen whole.
  QRect area{0, 0, 4096, 4096};
};

class MpvBackendTest : public ::testing::Test {
 protected:
  MpvBackendTest() {
    auto real = std::make_unique<MpvBackend>();
    backend = real.get();
    device = std::make_unique<MediaDevice>(std::move(real));
  }

  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(backend->startEngine());
  }

  void openFile(const QString& path) {
    device->setFileName(path);
    device->open();
  }

  QTemporaryDir dir;
  MpvBackend* backend = nullptr;
  std::unique_ptr<MediaDevice> device;
};

TEST_F(MpvBackendTest, OpenLeavesTheFileHaltedAtItsStart) {
  openFile(writeToneWav(dir.path(), "tone.wav", 3.0));
  EXPECT_TRUE(device->isOpen());
  EXPECT_FALSE(device->hasVideo());
  EXPECT_EQ(device->length(), 3000);
  EXPECT_EQ(device->position(), 0);
  runEventsFor(200);
  EXPECT_EQ(device->position(), 0);  // opened, not playing
}

TEST_F(MpvBackendTest, PlayAdvancesAndSeekHaltsAtTheTarget) {
  openFile(writeToneWav(dir.path(), "tone.wav", 3.0));
  device->play();
  EXPECT_TRUE(pollUntil([&] { return device->position() > 200; }));
  device->setPosition(1500);
  EXPECT_EQ(device->position(), 1500);
  runEventsFor(200);
  EXPECT_EQ(device->position(), 1500);
  EXPECT_EQ(device->lastError(), 0);
}

TEST_F(MpvBackendTest, StopAndPauseHaltWhereTheMediaIs) {
  openFile(writeToneWav(dir.path(), "tone.wav", 3.0));
  for (const auto& halt :
       {std::function<void()>([&] { device->stop(); }), std::function<void()>([&] { device->pause(); })}) {
    device->play();
    ASSERT_TRUE(pollUntil([&] { return device->position() > 100; }));
    halt();
    const qint32 halted = device->position();
    EXPECT_GT(halted, 0);
    runEventsFor(150);
    // Halted, not playing on (libmpv may still settle the audio clock by a millisecond).
    EXPECT_NEAR(device->position(), halted, 3);
  }
}

// Once audio has played, libmpv's clock after a halted seek lags the target by the audio
// output's buffer, and still does right after the next play. The device stands at the target
// all the same: a pause at once stays there, and playing on never reports less.
TEST_F(MpvBackendTest, APauseRightAfterPlayStaysAtTheSeekTarget) {
  openFile(writeToneWav(dir.path(), "tone.wav", 3.0));
  device->play();
  ASSERT_TRUE(pollUntil([&] { return device->position() > 100; }));
  device->stop();
  device->setPosition(1500);
  device->play();
  device->pause();
  EXPECT_EQ(device->position(), 1500);
  runEventsFor(100);
  EXPECT_EQ(device->position(), 1500);

  device->play();
  qint32 lowest = device->position();
  EXPECT_TRUE(pollUntil([&] {
    const qint32 now = device->position();
    lowest = std::min(lowest, now);
    return now > 1700;
  }));
  // Resumed from the target: never behind it, and only as far past it as the first moments of
  // playing took before the first query.
  EXPECT_GE(lowest, 1500);
  EXPECT_LT(lowest, 1600);
  device->stop();
}

TEST_F(MpvBackendTest, PositionEqualsLengthAtTheEndThenPlayRewinds) {
  openFile(writeToneWav(dir.path(), "short.wav", 1.0));
  ASSERT_EQ(device->length(), 1000);
  device->play();
  ASSERT_TRUE(pollUntil([&] { return device->position() == device->length(); }));
  runEventsFor(100);
  EXPECT_EQ(device->position(), 1000);  // stays at the end

  device->play();  // the rewind rule: starts again from the beginning
  EXPECT_LT(device->position(), 500);
  EXPECT_TRUE(pollUntil([&] { return device->position() == device->length(); }));
}

TEST_F(MpvBackendTest, SeekPastTheEndReportsTheLength) {
  openFile(writeToneWav(dir.path(), "tone.wav", 1.0));
  device->setPosition(5000);
  EXPECT_EQ(device->position(), 1000);
}

TEST_F(MpvBackendTest, PendingStartPositionIsWhereThePlayBegins) {
  openFile(writeToneWav(dir.path(), "tone.wav", 3.0));
  device->setFromPosition(2000);
  device->play();
  EXPECT_GE(device->position(), 2000);
  device->stop();
  device->setPosition(0);
  device->play();  // spent: plays from where the device is
  EXPECT_LT(device->position(), 2000);
}

TEST_F(MpvBackendTest, HmsIsRefusedAndMillisecondsStay) {
  openFile(writeToneWav(dir.path(), "tone.wav", 2.0));
  device->setTimeFormat(MediaBackend::kTimeFormatHms);
  EXPECT_EQ(device->lastError(), MediaBackend::kResultUnsupportedTimeFormat);
  EXPECT_EQ(device->length(), 2000);
  device->setTimeFormat(MediaBackend::kTimeFormatMilliseconds);
  EXPECT_EQ(device->lastError(), 0);
}

TEST_F(MpvBackendTest, SecondOpenReplacesTheFirst) {
  openFile(writeToneWav(dir.path(), "long.wav", 3.0));
  device->play();
  openFile(writeToneWav(dir.path(), "short.wav", 1.0));
  EXPECT_EQ(device->length(), 1000);
  EXPECT_EQ(device->position(), 0);
}

TEST_F(MpvBackendTest, CloseLeavesNoDevice) {
  openFile(writeToneWav(dir.path(), "tone.wav", 1.0));
  device->close();
  EXPECT_FALSE(device->isOpen());
  EXPECT_EQ(device->position(), 0);
  EXPECT_EQ(thrownText([&] { device->play(); }), QString::fromUtf8(kNoDeviceOpenText));
}

TEST_F(MpvBackendTest, VideoFramesReachTheDisplayInTheDisplayRect) {
  RecordingSurface surface;
  device->setDisplay(&surface);
  openFile(writeY4mVideo(dir.path(), "clip.y4m", 50));
  ASSERT_TRUE(device->hasVideo());
  EXPECT_EQ(device->pictureSize(), QSize(160, 120));
  EXPECT_EQ(device->length(), 2000);

  device->play();
  ASSERT_TRUE(pollUntil([&] { return surface.frames.size() >= 3; }));
  // Without a display rectangle the picture has its own size at (0, 0).
  EXPECT_EQ(surface.targets.back(), QRect(0, 0, 160, 120));
  const QImage frame = surface.frames.back();
  EXPECT_EQ(frame.size(), QSize(160, 120));
  // The moving white bar is somewhere on the middle row, on a darker background.
  int brightest = 0;
  int darkest = 255;
  for (int x = 0; x < frame.width(); ++x) {
    brightest = std::max(brightest, qGray(frame.pixel(x, 60)));
    darkest = std::min(darkest, qGray(frame.pixel(x, 60)));
  }
  EXPECT_GT(brightest - darkest, 25);

  device->setDisplayRect(QRect(10, 20, 80, 60));
  ASSERT_TRUE(pollUntil([&] { return surface.targets.back() == QRect(10, 20, 80, 60); }));
  EXPECT_EQ(surface.frames.back().size(), QSize(80, 60));

  // A new display gets the picture at once, the old one loses it.
  RecordingSurface other;
  const int clearsBefore = surface.clears;
  device->setDisplay(&other);
  EXPECT_EQ(other.frames.size(), 1u);
  EXPECT_GT(surface.clears, clearsBefore);

  device->close();
  EXPECT_GT(other.clears, 0);
}

// A display rectangle of another shape than the picture gets the whole picture stretched over
// it, with no bars beside or above it.
TEST_F(MpvBackendTest, APictureFillsADisplayRectOfAnotherShape) {
  struct Case {
    const char* name;
    const char* size;
  };
  for (const Case& shape : {Case{"wide", "320x180"}, Case{"tall", "120x200"}}) {
    SCOPED_TRACE(shape.name);
    RecordingSurface surface;
    device->setDisplay(&surface);
    const QString name = QString::fromLatin1(shape.name) + ".y4m";
    openFile(
        writeWithFfmpeg(dir.path(), name,
                        {"-f", "lavfi", "-i", QStringLiteral("color=c=white:s=%1:d=1:r=25").arg(shape.size),
                         "-pix_fmt", "yuv420p"}));
    ASSERT_TRUE(device->hasVideo());
    device->setDisplayRect(QRect(0, 0, 160, 120));
    ASSERT_TRUE(pollUntil(
        [&] { return !surface.targets.empty() && surface.targets.back() == QRect(0, 0, 160, 120); }));
    const QImage frame = surface.frames.back();
    ASSERT_EQ(frame.size(), QSize(160, 120));
    for (const QPoint edge : {QPoint(0, 0), QPoint(80, 0), QPoint(159, 0), QPoint(0, 60), QPoint(159, 60),
                              QPoint(0, 119), QPoint(80, 119), QPoint(159, 119)}) {
      EXPECT_GT(qGray(frame.pixel(edge)), 240) << "a bar at " << edge.x() << "," << edge.y();
    }
    device->close();  // before the surface goes
  }
}

// How many pixels of `a` and `b` (of one size) differ, and by how much at most in any channel.
struct PictureDifference {
  int pixels = 0;
  int most = 0;
};
PictureDifference differenceOf(const QImage& a, const QImage& b) {
  PictureDifference difference;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y);
      const QRgb q = b.pixel(x, y);
      const int most = std::max(
          {std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
      difference.pixels += most > 0 ? 1 : 0;
      difference.most = std::max(difference.most, most);
    }
  }
  return difference;
}

// A picture at its own size that reaches past the part of its surface that can be seen is drawn
// only about as far as it is seen, with the very pixels of the whole picture's corner, whatever
// the picture's chroma layout and depth; a scaled picture is still drawn whole, also when it has
// the size of such a piece.
TEST_F(MpvBackendTest, APictureIsDrawnOnlyAsFarAsItsSurfaceShowsIt) {
  struct Source {
    const char* pixelFormat;
    const char* size;
  };
  for (const Source& source :
       {Source{"yuv420p", "320x240"}, Source{"yuv420p", "321x241"}, Source{"yuv422p", "320x240"},
        Source{"yuv444p", "320x240"}, Source{"yuv420p10le", "320x240"}}) {
    SCOPED_TRACE(std::string(source.pixelFormat) + " " + source.size);
    RecordingSurface surface;
    device->setDisplay(&surface);
    openFile(writeWithFfmpeg(dir.path(), QStringLiteral("%1-%2.y4m").arg(source.pixelFormat, source.size),
                             {"-f", "lavfi", "-i", QStringLiteral("testsrc2=s=%1:d=1:r=25").arg(source.size),
                              "-pix_fmt", source.pixelFormat, "-strict", "-1"}));
    ASSERT_TRUE(device->hasVideo());
    // The piece drawn of the picture's top-left corner when 160 x 120 of it are seen.
    const QRect piece(0, 0, 160 + MpvBackend::kPieceEdge, 120 + MpvBackend::kPieceEdge);
    device->setDisplayRect(piece);
    const QImage scaledToPiece = surface.frames.back();
    device->setDisplayRect(QRect(0, 0, 160, 120));
    const QImage scaled = surface.frames.back();
    device->setDisplayRect(QRect(0, 0, 0, 0));  // its own size
    const QImage whole = surface.frames.back();
    ASSERT_EQ(whole.size(), device->pictureSize());

    surface.area = QRect(0, 0, 160, 120);
    struct Step {
      const char* name;
      QRect displayRect;
      // Where the frame lies, and its part that must equal `expected`.
      QRect compared;
      QImage expected;
    };
    const Step steps[] = {
        {"own size", QRect(0, 0, 0, 0), QRect(0, 0, 160, 120), whole.copy(0, 0, 160, 120)},
        // libmpv must take the switch from drawing a piece at once, though the size stays.
        {"scaled to the piece's size", piece, piece, scaledToPiece},
        {"own size, moved", QRect(11, 21, 0, 0), QRect(11, 21, 149, 99), whole.copy(0, 0, 149, 99)},
        {"scaled again", QRect(0, 0, 160, 120), QRect(0, 0, 160, 120), scaled},
    };
    for (const Step& step : steps) {
      SCOPED_TRACE(step.name);
      device->setDisplayRect(step.displayRect);
      device->setDisplay(&surface);  // drawn again for the new visible area
      ASSERT_EQ(surface.targets.back().topLeft(), step.compared.topLeft());
      const QImage& frame = surface.frames.back();
      if (step.displayRect.width() == 0) {
        EXPECT_LT(frame.width(), whole.width()) << "the whole picture was drawn";
      } else {
        EXPECT_EQ(frame.size(), step.compared.size());
      }
      const QImage seen = frame.copy(QRect(QPoint(0, 0), step.compared.size()));
      const PictureDifference difference = differenceOf(seen, step.expected);
      EXPECT_EQ(difference.pixels, 0) << "differing by up to " << difference.most;
    }
    device->close();  // before the surface goes
  }
}

// A control that shows nothing (the device's own hidden one) is sent no frames while the video
// plays on; the control that takes over gets the current picture at once.
TEST_F(MpvBackendTest, ASurfaceThatShowsNothingGetsNoFrames) {
  RecordingSurface hidden;
  hidden.area = QRect();
  device->setDisplay(&hidden);
  openFile(writeY4mVideo(dir.path(), "clip.y4m", 50));
  ASSERT_TRUE(device->hasVideo());
  device->play();
  ASSERT_TRUE(pollUntil([&] { return device->position() > 400; }));
  EXPECT_TRUE(hidden.frames.empty());

  RecordingSurface shown;
  device->setDisplay(&shown);
  ASSERT_EQ(shown.frames.size(), 1u);
  EXPECT_EQ(shown.frames.back().size(), QSize(160, 120));
  device->close();  // before the surface goes
}

// While the position is asked every 10 ms, as the window's tick does, libmpv's frames and
// events ride along with those queries; when the queries stop they come on their own again.
// Either way every frame is shown and the position keeps pace with the clock.
TEST_F(MpvBackendTest, FramesAndThePositionKeepPaceWithAndWithoutATick) {
  RecordingSurface surface;
  device->setDisplay(&surface);
  openFile(writeY4mVideo(dir.path(), "clip.y4m", 400));  // 16 s at 25 frames a second
  ASSERT_TRUE(device->hasVideo());
  device->play();
  ASSERT_TRUE(pollUntil([&] { return !surface.frames.empty(); }));

  // 15 frames in 600 ms; a frame that waited for a query that never came would be missing.
  constexpr std::size_t kFramesAtLeast = 12;
  constexpr qint64 kPositionSlackMs = 100;
  struct Stretch {
    std::size_t frames;
    qint32 moved;
    qint64 elapsed;
    bool keptPace() const {
      return frames >= kFramesAtLeast && std::abs(moved - elapsed) <= kPositionSlackMs;
    }
  };
  const auto playFor600Ms = [&](bool ticking) {
    const std::size_t framesBefore = surface.frames.size();
    const qint32 positionBefore = device->position();
    QElapsedTimer clock;
    clock.start();
    qint64 nextTick = 10;
    while (clock.elapsed() < 600) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
      if (ticking && clock.elapsed() >= nextTick) {
        device->position();
        nextTick += 10;
      }
      QThread::msleep(1);
    }
    const qint64 elapsed = clock.elapsed();
    return Stretch{surface.frames.size() - framesBefore, device->position() - positionBefore, elapsed};
  };
  for (const bool ticking : {true, false, true}) {
    SCOPED_TRACE(ticking ? "asked every 10 ms" : "not asked");
    // A frame that waited for a query would be missing in every stretch; a busy moment of the
    // machine can hold the player for a stretch or two (seconds, under the sanitizers), so up to
    // five are played.
    Stretch stretch = playFor600Ms(ticking);
    for (int more = 0; more < 4 && !stretch.keptPace(); ++more) {
      stretch = playFor600Ms(ticking);
    }
    EXPECT_GE(stretch.frames, kFramesAtLeast);
    EXPECT_NEAR(stretch.moved, stretch.elapsed, kPositionSlackMs)
        << "the position did not keep pace with the clock";
  }
  device->close();  // before the surface goes
}

// libmpv finishes a seek in a video only once the target's picture has been taken from it. The
// seek's wait takes it: the picture of the target is on the display when the seek returns, with
// no event processed in between, and the seek is not left in flight.
TEST_F(MpvBackendTest, ASeekInAVideoShowsItsTargetBeforeItReturns) {
  RecordingSurface surface;
  device->setDisplay(&surface);
  openFile(writeY4mVideo(dir.path(), "clip.y4m", 100));  // 4 s at 25 frames a second, 160 wide
  ASSERT_TRUE(device->hasVideo());
  ASSERT_FALSE(surface.frames.empty());
  EXPECT_EQ(whiteBarLeft(surface.frames.back()), 0);
  for (const qint32 target : {1000, 2600, 400}) {
    SCOPED_TRACE(target);
    device->setPosition(target);
    EXPECT_EQ(device->lastError(), 0);
    EXPECT_EQ(whiteBarLeft(surface.frames.back()), y4mBarLeft(target / 40));
  }
  device->close();  // before the surface goes
}

TEST_F(MpvBackendTest, AudioGivesNoFrames) {
  RecordingSurface surface;
  device->setDisplay(&surface);
  openFile(writeToneWav(dir.path(), "tone.wav", 1.0));
  device->play();
  device->setDisplayRect(QRect(0, 0, 160, 120));
  runEventsFor(300);
  EXPECT_TRUE(surface.frames.empty());
  EXPECT_EQ(device->display(), &surface);
}

TEST_F(MpvBackendTest, OutputVolumeAppliesNowAndToLaterFiles) {
  // libmpv keeps its volume as a float.
  EXPECT_TRUE(backend->setOutputVolume(30));
  EXPECT_NEAR(backend->outputVolume(), 30, 1e-4);
  openFile(writeToneWav(dir.path(), "a.wav", 1.0));
  device->play();
  EXPECT_TRUE(backend->setOutputVolume(55));
  openFile(writeToneWav(dir.path(), "b.wav", 1.0));
  EXPECT_NEAR(backend->outputVolume(), 55, 1e-4);
  EXPECT_TRUE(backend->setOutputVolume(140));
  EXPECT_NEAR(backend->outputVolume(), 100, 1e-4);
}

TEST_F(MpvBackendTest, UnknownCodeHasTheUnknownText) {
  EXPECT_EQ(backend->errorText(123456), QString::fromUtf8(kUnknownErrorText));
  EXPECT_EQ(backend->errorText(MpvBackend::kErrorFileNotFound),
            "Die angegebene Datei wurde nicht gefunden. Pfad und Dateinamen überprüfen.");
}

// A TCP port on the loopback interface that counts the connections made to it.
class Listener {
 public:
  Listener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(fd_, 4) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      ADD_FAILURE() << "no loopback listener";
      return;
    }
    port_ = ntohs(address.sin_port);
  }
  ~Listener() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }
  int port() const { return port_; }
  int accepted() {
    int count = 0;
    for (int client; (client = ::accept(fd_, nullptr, nullptr)) >= 0; ++count) {
      ::close(client);
    }
    return count;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// A UDP port on the loopback interface that counts the datagrams sent to it.
class UdpListener {
 public:
  UdpListener() {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      ADD_FAILURE() << "no loopback UDP listener";
      return;
    }
    port_ = ntohs(address.sin_port);
  }
  ~UdpListener() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }
  int port() const { return port_; }
  int received() {
    int count = 0;
    char buffer[2048];
    while (::recv(fd_, buffer, sizeof buffer, 0) >= 0) {
      ++count;
    }
    return count;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// Creates `dir/<bytes>` (a name that need not be UTF-8) as a copy of `source`; the name as the
// device takes it.
QString copyToByteName(const QString& source, const QString& dir, const QByteArray& bytes) {
  const QByteArray path = fileNameBytes(dir) + '/' + bytes;
  QFile in(source);
  const int out = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (!in.open(QIODevice::ReadOnly) || out < 0) {
    ADD_FAILURE() << "cannot write " << path.toStdString();
    return {};
  }
  const QByteArray content = in.readAll();
  const bool written = ::write(out, content.constData(), size_t(content.size())) == content.size();
  ::close(out);
  EXPECT_TRUE(written);
  return fileNameFromBytes(bytes);
}

enum class Outcome { kPlays, kFails, kEither };

TEST_F(MpvBackendTest, BadInputEitherPlaysOrFailsWithAGermanText) {
  Listener listener;
  const QString url = QStringLiteral("http://127.0.0.1:%1/x.wav").arg(listener.port());
  const QString good = writeToneWav(dir.path(), "good.wav", 1.0);
  QDir(dir.path()).mkpath("http:");
  QDir(dir.path()).mkpath("av:");
  QDir(dir.path()).mkpath("folder");
  writeToneWav(dir.path() + "/http:", "x.wav", 1.0);
  writeToneWav(dir.path() + "/av:", "x.wav", 1.0);

  UdpListener udp;
  const QString tcpUrl = QStringLiteral("http://127.0.0.1:%1/x").arg(listener.port());
  const bool root = ::geteuid() == 0;
  const QByteArray kNotUtf8("T\xF6ne \xFF\xC3(.wav");
  const auto reference = [](ReferenceKind kind) { return MpvBackend::kErrorReferenceBase + int(kind); };

  struct Row {
    const char* name;
    std::function<QString()> make;  // the name handed to the device, relative to `dir`
    Outcome outcome;
    int code = 0;              // when failing: the backend code whose text is expected
    bool permissions = false;  // relies on permissions, which root bypasses
  };
  const Row rows[] = {
      {"missing file", [] { return QStringLiteral("missing.wav"); }, Outcome::kFails},
      {"empty file", [&] { return writeEmptyFile(dir.path(), "empty.wav"); }, Outcome::kFails},
      {"random bytes .mp3", [&] { return writeRandomBytes(dir.path(), "noise.mp3", 64 * 1024); },
       Outcome::kFails},
      {"WAV cut in its header", [&] { return writeTruncatedWav(dir.path(), "cut.wav", 30); },
       Outcome::kFails},
      {"WAV cut in its data", [&] { return writeTruncatedWav(dir.path(), "cutdata.wav", 44 + 8000); },
       Outcome::kEither},
      {"directory", [] { return QStringLiteral("folder"); }, Outcome::kFails},
      {"blanks and umlauts", [&] { return writeToneWav(dir.path(), "Grüße aus Köln – Teil 1.wav", 1.0); },
       Outcome::kPlays},
      {"leading dash",
       [&] {
         writeToneWav(dir.path(), "-x.wav", 1.0);
         return QStringLiteral("-x.wav");
       },
       Outcome::kPlays},
      {"http name", [] { return QStringLiteral("http://x.wav"); }, Outcome::kPlays},
      {"av protocol name", [] { return QStringLiteral("av://x.wav"); }, Outcome::kPlays},
      {"playlist with a network entry before a local one",
       [&] {
         return writeTextFile(dir.path(), "list.m3u", ("#EXTM3U\n" + url + "\n" + good + "\n").toUtf8());
       },
       Outcome::kPlays},
      {"playlist named .wav",
       [&] { return writeTextFile(dir.path(), "list.wav", (url + "\n" + good + "\n").toUtf8()); },
       Outcome::kFails},
      {"name that is not UTF-8", [&] { return copyToByteName(good, dir.path(), kNotUtf8); }, Outcome::kPlays},
      {"file in a folder that may not be entered",
       [&] {
         QDir(dir.path()).mkpath("locked");
         writeToneWav(dir.path() + "/locked", "x.wav", 1.0);
         QFile::setPermissions(dir.path() + "/locked", QFileDevice::Permissions());
         return QStringLiteral("locked/x.wav");
       },
       Outcome::kFails, MpvBackend::kErrorAccessDenied, true},
      {"file without read permission",
       [&] {
         const QString path = writeToneWav(dir.path(), "unreadable.wav", 1.0);
         QFile::setPermissions(path, QFileDevice::WriteOwner);
         return path;
       },
       Outcome::kFails, MpvBackend::kErrorAccessDenied, true},
      {"WAV without samples", [&] { return writeToneWav(dir.path(), "nothing.wav", 0.0); }, Outcome::kFails,
       MpvBackend::kErrorNoMediaData},
      {"1 Hz WAV", [&] { return writeToneWav(dir.path(), "slow.wav", 5.0, 1, 0.25); }, Outcome::kFails,
       MpvBackend::kErrorSampleRate},
      {"Matroska without a duration",
       [&] { return writeMatroskaWithoutDuration(dir.path(), "live.mkv", 2.0); }, Outcome::kPlays},
      {"PLS",
       [&] {
         return writeTextFile(dir.path(), "r.pls",
                              ("[playlist]\nFile1=" + tcpUrl + "\nNumberOfEntries=1\n").toUtf8());
       },
       Outcome::kFails, reference(ReferenceKind::kPls)},
      {"ASX",
       [&] {
         return writeTextFile(
             dir.path(), "r.asx",
             ("<ASX version=\"3.0\"><Entry><Ref href=\"" + tcpUrl + "\"/></Entry></ASX>\n").toUtf8());
       },
       Outcome::kFails, reference(ReferenceKind::kAsx)},
      {"WPL",
       [&] {
         return writeTextFile(dir.path(), "r.wpl",
                              ("<?wpl version=\"1.0\"?>\n<smil><body><seq><media src=\"" + tcpUrl +
                               "\"/></seq></body></smil>\n")
                                  .toUtf8());
       },
       Outcome::kFails, reference(ReferenceKind::kWpl)},
      {"ASF reference named .asf",
       [&] {
         return writeTextFile(dir.path(), "r.asf",
                              ("[Reference]\r\nRef1=" + tcpUrl + "?MSWMExt=.asf\r\n").toUtf8());
       },
       Outcome::kFails, reference(ReferenceKind::kAsfReference)},
      {"HLS index with a local segment",
       [&] {
         return writeTextFile(dir.path(), "r.m3u8",
                              ("#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\n" + tcpUrl +
                               ".ts\n#EXTINF:1,\n" + good + "\n#EXT-X-ENDLIST\n")
                                  .toUtf8());
       },
       Outcome::kFails, reference(ReferenceKind::kHls)},
      {"EDL named .mp3",
       [&] {
         return writeTextFile(dir.path(), "r.mp3", ("# mpv EDL v0\n" + tcpUrl + ".wav,0,1\n").toUtf8());
       },
       Outcome::kFails, reference(ReferenceKind::kEdl)},
      {"cue sheet",
       [&] {
         return writeTextFile(
             dir.path(), "r.cue",
             ("REM GENRE Test\nFILE \"" + good + "\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n")
                 .toUtf8());
       },
       Outcome::kFails, reference(ReferenceKind::kCue)},
      {"ffconcat",
       [&] {
         return writeTextFile(dir.path(), "r.ffconcat",
                              ("ffconcat version 1.0\nfile '" + tcpUrl + ".wav'\n").toUtf8());
       },
       Outcome::kFails, reference(ReferenceKind::kFfconcat)},
      {"WAV followed by 64 MiB of zeros",
       [&] {
         const QString path = writeToneWav(dir.path(), "padded.wav", 1.0);
         return appendZeros(path, 64LL << 20, false) ? path : QString();
       },
       Outcome::kPlays},
      {"8K H.264 video with sound",
       [&] {
         return writeWithFfmpeg(
             dir.path(), "8k.mov",
             {"-f", "lavfi", "-i", "testsrc=size=7680x4320:rate=10:duration=0.2", "-f", "lavfi", "-i",
              "sine=duration=0.2", "-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac"});
       },
       Outcome::kFails, MpvBackend::kErrorPictureTooLarge},
      {"8K H.264 video without sound",
       [&] {
         return writeWithFfmpeg(dir.path(), "8k-silent.mov",
                                {"-f", "lavfi", "-i", "testsrc=size=7680x4320:rate=10:duration=0.2", "-c:v",
                                 "libx264", "-preset", "ultrafast"});
       },
       Outcome::kFails, MpvBackend::kErrorPictureTooLarge},
      {"8000 x 8000 MJPEG AVI",
       [&] {
         return writeWithFfmpeg(dir.path(), "large.avi",
                                {"-f", "lavfi", "-i", "testsrc=size=8000x8000:rate=10:duration=0.1", "-c:v",
                                 "mjpeg", "-q:v", "31"});
       },
       Outcome::kFails, MpvBackend::kErrorPictureTooLarge},
      {"WMA of an unknown codec",
       [&] { return writeAsfWithDamagedSound(dir.path(), "tag.wma", AsfDamage::kUnknownCodec, false); },
       Outcome::kFails, MpvBackend::kErrorSoundDamaged},
      {"WMV whose sound has no channels",
       [&] { return writeAsfWithDamagedSound(dir.path(), "channels.wmv", AsfDamage::kNoChannels, true); },
       Outcome::kFails, MpvBackend::kErrorSoundDamaged},
      {"WMV whose sound has an impossible rate",
       [&] { return writeAsfWithDamagedSound(dir.path(), "rate.wmv", AsfDamage::kHugeSampleRate, true); },
       Outcome::kFails, MpvBackend::kErrorSoundDamaged},
      {"MOV whose samples are in another file",
       [&] { return writeMovWithExternalData(dir.path(), "reference.mov"); }, Outcome::kEither},
      {"SDP",
       [&] {
         return writeTextFile(dir.path(), "r.sdp",
                              QStringLiteral("v=0\no=- 0 0 IN IP4 127.0.0.1\ns=x\nc=IN IP4 127.0.0.1\nt=0 0\n"
                                             "m=audio %1 RTP/AVP 0\n")
                                  .arg(udp.port())
                                  .toUtf8());
       },
       Outcome::kFails, reference(ReferenceKind::kSdp)},
  };
  const QString oldCurrent = QDir::currentPath();
  QDir::setCurrent(dir.path());  // relative names resolve in the media folder
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.permissions && root) {
      std::cout << "[ SKIPPED  ] " << row.name << ": root is not refused by permissions\n";
      continue;
    }
    const QString name = row.make();
    ASSERT_FALSE(name.isEmpty());
    const QString text = thrownText([&] { openFile(name); });
    if (text.isEmpty()) {
      EXPECT_NE(row.outcome, Outcome::kFails);
      EXPECT_TRUE(device->isOpen());
      device->play();
      // Never a silent stop at the start: the position moves.
      EXPECT_TRUE(pollUntil([&] { return device->position() > 0; }));
    } else {
      EXPECT_NE(row.outcome, Outcome::kPlays) << text.toStdString();
      EXPECT_NE(text, QString::fromUtf8(kUnknownErrorText));
      if (row.code != 0) {
        EXPECT_EQ(text, backend->errorText(row.code));
      }
      EXPECT_FALSE(device->isOpen());
    }
    EXPECT_EQ(listener.accepted(), 0);
    EXPECT_EQ(udp.received(), 0);
    // The device works again afterwards.
    EXPECT_NO_THROW(openFile(good));
    EXPECT_EQ(device->length(), 1000);
  }
  QDir::setCurrent(oldCurrent);
  // Qt's own removal cannot name the file that is not UTF-8, nor enter the locked folder.
  ::unlink((fileNameBytes(dir.path()) + '/' + kNotUtf8).constData());
  QFile::setPermissions(dir.path() + "/locked",
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// A picture bomb: a PNG of 16 000 x 16 000 pixels in a file of some 100 kB, named like a video.
// Decoded, each frame would hold gigabytes; it is refused with its own text before that, and
// opening it never costs the process more than a few hundred megabytes at its peak.
TEST_F(MpvBackendTest, APictureTooLargeIsRefusedBeforeItIsDecoded) {
  constexpr qint64 kPeakBound = 300LL * 1024 * 1024;
  const QString bomb = writePictureBomb(dir.path(), "bomb.mp4", 16000, 16000);
  const QString good = writeToneWav(dir.path(), "good.wav", 1.0);
  openFile(good);  // the engine's own memory is in place before the peak is measured
  resetPeakResidentBytes();
  const qint64 before = residentBytes();
  EXPECT_EQ(thrownText([&] { openFile(bomb); }), backend->errorText(MpvBackend::kErrorPictureTooLarge));
  EXPECT_FALSE(device->isOpen());
  const qint64 peak = peakResidentBytes();
  std::cout << "resident memory before opening the picture bomb: " << before / (1024 * 1024)
            << " MiB, peak while opening it: " << peak / (1024 * 1024) << " MiB\n";
  // Measured from what the process held before (earlier tests, and the sanitizer's quarantine
  // of freed memory, count there).
  EXPECT_LT(peak - before, kPeakBound);
  // A picture within the limit still shows.
  openFile(writePictureBomb(dir.path(), "small.png", 320, 240));
  EXPECT_TRUE(device->hasVideo());
  EXPECT_EQ(device->pictureSize(), QSize(320, 240));
}

// A file whose data stops coming (a stalled network share; here a FUSE file whose reads past
// its first 512 kB are never answered): the engine that waits for it is abandoned, so a good file
// opens at once. Left playing, the file is given up after the stall bound and the device says
// so once. Every abandoned engine ends once the reads are answered.
TEST_F(MpvBackendTest, AStalledReadIsAbandonedAndTheNextOpenWorksAtOnce) {
  constexpr qint64 kAnsweredBytes = 512 * 1024;  // about 3 s of the stereo tone
  constexpr int kOpenBoundMs = 1000;
  QFile source(writeToneSequenceWav(dir.path(), "source.wav", {{440, 10.0}}));
  ASSERT_TRUE(source.open(QIODevice::ReadOnly));
  const QString good = writeToneWav(dir.path(), "good.wav", 1.0);
  {
    StallingFuse share(QStringLiteral("stall.wav"), source.readAll(), kAnsweredBytes);
    if (!share.isMounted()) {
      GTEST_SKIP() << "no FUSE mount here (" << share.whyNot().toStdString() << ")";
    }
    const auto openGoodFileAtOnce = [&] {
      QElapsedTimer clock;
      clock.start();
      EXPECT_NO_THROW(openFile(good));
      EXPECT_LT(clock.elapsed(), kOpenBoundMs);
      EXPECT_EQ(device->length(), 1000);
      device->play();
      EXPECT_TRUE(pollUntil([&] { return device->position() > 0; }));
    };

    // Played into the stall, then another file.
    openFile(share.filePath());
    device->play();
    ASSERT_TRUE(pollUntil([&] { return share.heldReads() > 0; }));
    openGoodFileAtOnce();

    // Left playing in the stall: given up, said once.
    openFile(share.filePath());
    device->play();
    const QDeadlineTimer stallBound(MpvBackend::kReadBoundMs + 10000);
    while (device->isOpen() && !stallBound.hasExpired()) {
      device->position();
      runEventsFor(20);
    }
    EXPECT_FALSE(device->isOpen());
    EXPECT_EQ(device->lastError(), MediaBackend::kResultFileLost);
    EXPECT_EQ(thrownText([&] { device->length(); }), backend->errorText(MediaBackend::kResultFileLost));
    EXPECT_EQ(thrownText([&] { device->length(); }), QString::fromUtf8(kNoDeviceOpenText));
    openGoodFileAtOnce();
    EXPECT_GT(MpvBackend::teardownsRunning(), 0);
  }
  // The share answers (with an error) and goes: the abandoned engines end.
  EXPECT_TRUE(pollUntil([] { return MpvBackend::teardownsRunning() == 0; }));
}

// Files padded with zeros after their content (a copy that reserved its space, a download cut
// short): the content plays to its end, the open holds the caller no longer than an ordinary
// one, and the zeros never cost memory: a raw video stream's parser would gather them as one
// picture (gigabytes), and a WAV reader walks them in search of chunks.
TEST_F(MpvBackendTest, FilesPaddedWithZerosPlayTheirContentInBoundedMemory) {
  constexpr qint64 kPeakBound = 300LL * 1024 * 1024;
  struct Row {
    const char* name;
    std::function<QString()> make;
    qint32 length;
    int toleranceMs;
  };
  const auto padded = [&](const QString& path, qint64 zeros, bool sparse) {
    return !path.isEmpty() && appendZeros(path, zeros, sparse) ? path : QString();
  };
  const Row rows[] = {
      {"WAV + 64 MiB of zeros",
       [&] { return padded(writeToneWav(dir.path(), "a.wav", 2.0), 64LL << 20, false); }, 2000, 0},
      {"raw MPEG video + a sparse GiB of zeros",
       [&] { return padded(writePatternMedia(dir.path(), "b", patternMediaFor("m1v"), 2), 1LL << 30, true); },
       2000, 80},
      {"MPEG program stream + 256 MiB of zeros",
       [&] {
         return padded(writePatternMedia(dir.path(), "c", patternMediaFor("mpg"), 2), 256LL << 20, true);
       },
       2000, 200},
  };
  const QString good = writeToneWav(dir.path(), "good.wav", 1.0);
  openFile(good);  // the engine's own memory is in place before the peak is measured
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const QString path = row.make();
    ASSERT_FALSE(path.isEmpty());
    resetPeakResidentBytes();
    QElapsedTimer clock;
    clock.start();
    EXPECT_NO_THROW(openFile(path));
    std::cout << row.name << ": opened in " << clock.elapsed() << " ms\n";
    EXPECT_NEAR(device->length(), row.length, row.toleranceMs);
    device->play();
    EXPECT_TRUE(pollUntil([&] { return device->position() == device->length(); }));
    std::cout << row.name << ": peak " << peakResidentBytes() / (1024 * 1024) << " MiB\n";
    if (kResidentMemoryIsTheProgramsOwn) {
      EXPECT_LT(peakResidentBytes(), kPeakBound);
    }
  }
}

// An MP3 followed by gigabytes of zeros: a seek into the zeros makes the engine scan them for
// frames. The seek does not hold the caller: the device stands halted at the target at once, the
// unfinished seek's code is kept, and seeks that follow (a drag) replace the target instead of
// waiting in turn. (The time a handler takes is measured by bench/seek_bench.)
TEST_F(MpvBackendTest, ASeekThatCannotFinishLeavesTheDeviceHaltedAtItsTarget) {
  constexpr qint64 kZeroBytes = 4LL * 1024 * 1024 * 1024;
  constexpr int kGenerousBoundMs = 2000;
  const QString file = writeMp3WithSparseTail(dir.path(), "tail.mp3", 3.0, kZeroBytes);
  if (file.isEmpty()) {
    GTEST_SKIP() << "no ffmpeg to encode the MP3, or no room for the sparse file";
  }
  openFile(file);
  const qint32 length = device->length();
  ASSERT_GT(length, 60000) << "the engine measured the zeros as no time at all";
  device->play();
  ASSERT_TRUE(pollUntil([&] { return device->position() > 100; }));

  QElapsedTimer clock;
  std::vector<int> results;
  for (int step = 1; step <= 10; ++step) {
    const qint32 target = length / 2 + step * 1000;
    clock.start();
    device->setPosition(target);
    EXPECT_LT(clock.elapsed(), kGenerousBoundMs);
    results.push_back(device->lastError());
    EXPECT_EQ(device->position(), target);  // halted at the target, not at the engine's clock
    QCoreApplication::processEvents();
  }
  // Each seek either finished or was left in flight, and the device kept what it said.
  for (const int result : results) {
    EXPECT_TRUE(result == 0 || result == MpvBackend::kErrorSeekPending) << result;
  }
  EXPECT_EQ(results.front(), MpvBackend::kErrorSeekPending)
      << "the first seek into the zeros finished at once";
  runEventsFor(300);
  EXPECT_EQ(device->position(), length / 2 + 10000);  // still halted there

  // The device goes on working: another file opens (the engine may still be scanning).
  EXPECT_NO_THROW(openFile(writeToneWav(dir.path(), "good.wav", 1.0)));
  EXPECT_EQ(device->length(), 1000);
}

// An audio output that cannot start: a sound file says so at open instead of standing at 0:0
// looking as if it played; a file without sound still plays.
TEST(MpvBackendOutput, AnOutputThatCannotStartIsSaidAtOpen) {
  struct Row {
    const char* name;
    const char* output;
    bool applies;
  };
  const Row rows[] = {
      {"an unknown output name", "quorvi-no-such-output", true},
      {"ALSA without a sound card", "alsa", !QFileInfo::exists(QStringLiteral("/dev/snd"))},
  };
  QTemporaryDir dir;
  const QString tone = writeToneWav(dir.path(), "tone.wav", 1.0);
  const QString picture = writeY4mVideo(dir.path(), "clip.y4m", 25);
  const QByteArray previous = qgetenv("QUORVI_AUDIO_OUTPUT");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (!row.applies) {
      std::cout << "[ SKIPPED  ] " << row.name << ": this machine has a sound card\n";
      continue;
    }
    qputenv("QUORVI_AUDIO_OUTPUT", row.output);
    MediaDevice device(std::make_unique<MpvBackend>());
    device.setFileName(tone);
    EXPECT_EQ(thrownText([&] { device.open(); }),
              QString::fromUtf8("Die Audioausgabe konnte nicht gestartet werden."));
    EXPECT_FALSE(device.isOpen());
    device.setFileName(picture);
    ASSERT_NO_THROW(device.open());
    device.play();
    EXPECT_TRUE(pollUntil([&] { return device.position() > 0; }));
  }
  qputenv("QUORVI_AUDIO_OUTPUT", previous);
}

// A playlist plays its first local entry under the name the user chose; one that names only
// network media fails with its own text, and nothing is ever fetched.
TEST_F(MpvBackendTest, APlaylistPlaysItsFirstLocalEntryAndNeverTheNetwork) {
  Listener listener;
  const QString url = QStringLiteral("http://127.0.0.1:%1/x.wav").arg(listener.port());
  const QString networkOnly = writeTextFile(dir.path(), "network.m3u", ("#EXTM3U\n" + url + "\n").toUtf8());
  EXPECT_EQ(thrownText([&] { openFile(networkOnly); }),
            QString::fromUtf8("Die Wiedergabeliste enthält keinen abspielbaren Eintrag."));
  EXPECT_FALSE(device->isOpen());
  EXPECT_EQ(listener.accepted(), 0);

  writeToneWav(dir.path(), "tone.wav", 2.0);
  const QString local = writeTextFile(dir.path(), "local.m3u8", "#EXTM3U\r\n#EXTINF:2,Tone\r\ntone.wav\r\n");
  openFile(local);
  EXPECT_EQ(device->fileName(), local);
  EXPECT_EQ(device->length(), 2000);
  device->play();
  EXPECT_TRUE(pollUntil([&] { return device->position() > 0; }));
  EXPECT_EQ(listener.accepted(), 0);
}

// A RIFF file of form type "RMMP" (a Multimedia Movie), whatever its name: no decoder, so a text
// that names the format rather than "format not recognised".
TEST_F(MpvBackendTest, AMultimediaMovieIsNamedInTheError) {
  // "RIFF", the size of the rest (28), the form "RMMP", and one empty 16-byte chunk (the cast
  // table that starts such a file).
  QByteArray movie("RIFF\x1C\0\0\0RMMPCFTC\x10\0\0\0", 20);
  movie += QByteArray(16, '\0');
  const QString expected = QString::fromUtf8("Multimedia-Movie-Dateien (MMM) werden nicht unterstützt.");
  for (const char* name : {"movie.mmm", "movie.avi"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(thrownText([&] { openFile(writeTextFile(dir.path(), name, movie)); }), expected);
    EXPECT_FALSE(device->isOpen());
  }
  // Another RIFF form is no movie.
  EXPECT_NE(thrownText([&] {
              openFile(writeTextFile(dir.path(), "other.mmm", QByteArray(movie).replace("RMMP", "RMMX")));
            }),
            expected);
}

// The length of a file of every pattern of the open dialog is its real duration, raw streams
// whose container only guesses it from the bit rate included.
TEST_F(MpvBackendTest, EveryPatternReportsItsRealLength) {
  constexpr int kSeconds = 3;
  for (const PatternMedia& kind : patternMedia()) {
    SCOPED_TRACE(kind.suffix);
    const QString path = writePatternMedia(dir.path(), "media", kind, kSeconds);
    ASSERT_FALSE(path.isEmpty());
    openFile(path);
    EXPECT_NEAR(device->length(), kSeconds * 1000, kind.toleranceMs);
  }
}

// A raw MPEG video stream plays to its measured length, and the position then equals it, which
// is how the window finds the end.
TEST_F(MpvBackendTest, ARawVideoStreamPlaysToItsMeasuredEnd) {
  const PatternMedia& m1v = patternMediaFor("m1v");
  openFile(writePatternMedia(dir.path(), "clip", m1v, 2));
  const qint32 length = device->length();
  ASSERT_NEAR(length, 2000, m1v.toleranceMs);
  device->play();
  qint32 highest = 0;
  EXPECT_TRUE(pollUntil([&] {
    highest = std::max(highest, device->position());
    return device->position() == length;
  }));
  EXPECT_GT(highest, length / 2);
}

}  // namespace
