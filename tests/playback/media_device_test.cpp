// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/media_device.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "playback/media_device_error.h"
#include "playback/video_surface.h"
#include "tests/support/fake_media_backend.h"

namespace {

// Draws nothing; the tests only need distinct addresses to see which surface the device and the
// backend hold.
class NullSurface : public VideoSurface {
 public:
  void showVideoFrame(const QImage&, const QRect&) override {}
  void clearVideoFrame() override {}
  QRect visibleArea() const override { return {}; }
};

// A code the tests can recognise in lastError(): if it is still there after an operation, the
// operation stored no result of its own.
constexpr int kFailedOpenCode = 77;

class MediaDeviceTest : public ::testing::Test {
 protected:
  // The raw pointer must be taken before the move, which leaves `fake` empty. From then on the
  // device owns the backend, and `backend` is good only as long as `device` lives.
  MediaDeviceTest() {
    auto fake = std::make_unique<FakeMediaBackend>();
    backend = fake.get();
    device = std::make_unique<MediaDevice>(std::move(fake));
  }

  // Lets the MediaDeviceError of a refused open through, so callers can expect it.
  void openFile(const QString& name = QStringLiteral("/media/a.wav")) {
    device->setFileName(name);
    device->open();
  }

  // Leaves no device open and a known last error, so a test can see whether an operation
  // touched either.
  void failOpen() {
    // The refusal lasts for this one open. Setting the result back lets later opens succeed but
    // does not touch the device's last error, which stays at 77. Clearing the commands drops those
    // of the failed open, so that an empty list afterwards means the operation under test sent
    // nothing.
    backend->openResult = kFailedOpenCode;
    device->setFileName(QStringLiteral("/media/bad.mp3"));
    EXPECT_THROW(device->open(), MediaDeviceError);
    backend->openResult = MediaBackend::kResultOk;
    backend->commands.clear();
  }

  // The message of the MediaDeviceError that `operation` throws, or "" when it throws none.
  static QString thrownText(const std::function<void()>& operation) {
    // Only MediaDeviceError is turned into text; an exception of another type passes through and
    // fails the test.
    try {
      operation();
    } catch (const MediaDeviceError& error) {
      return error.message();
    }
    return {};
  }

  FakeMediaBackend* backend = nullptr;
  std::unique_ptr<MediaDevice> device;
  NullSurface surface;
};

struct Operation {
  const char* name;
  std::function<void(MediaDevice&, VideoSurface*)> run;
};

TEST_F(MediaDeviceTest, WithoutDeviceCheckedOperationsThrowAndDoNothingElse) {
  const Operation checked[] = {
      {"play", [](MediaDevice& d, VideoSurface*) { d.play(); }},
      {"pause", [](MediaDevice& d, VideoSurface*) { d.pause(); }},
      {"stop", [](MediaDevice& d, VideoSurface*) { d.stop(); }},
      {"seek", [](MediaDevice& d, VideoSurface*) { d.setPosition(500); }},
      {"length", [](MediaDevice& d, VideoSurface*) { d.length(); }},
  };
  failOpen();
  // Storing a start position needs no open device; the end of the test checks that the refused
  // play below left it in place.
  device->setFromPosition(1234);
  for (const Operation& op : checked) {
    SCOPED_TRACE(op.name);
    EXPECT_EQ(thrownText([&] { op.run(*device, &surface); }), QString::fromUtf8(kNoDeviceOpenText));
    EXPECT_TRUE(backend->commands.isEmpty()) << backend->commands.join(" | ").toStdString();
    // The check throws without storing a result, so the code of the failed open is still there.
    EXPECT_EQ(device->lastError(), kFailedOpenCode);
  }
  // A play stopped by the check did not spend the start position.
  openFile();
  device->play();
  EXPECT_EQ(backend->commands.last(), "play from 1234");
}

TEST_F(MediaDeviceTest, WithoutDeviceUncheckedOperationsNeverThrow) {
  struct Row {
    const char* name;
    std::function<void(MediaDevice&, VideoSurface*)> run;
    int lastError;  // what is kept afterwards
  };
  // Nothing is sent in any row, but the rows differ in what they record: position and time format
  // store "no device" as the last result, while the others leave 77 as it was.
  const Row rows[] = {
      {"close", [](MediaDevice& d, VideoSurface*) { d.close(); }, kFailedOpenCode},
      {"position", [](MediaDevice& d, VideoSurface*) { EXPECT_EQ(d.position(), 0); },
       MediaBackend::kResultNoDevice},
      {"time format", [](MediaDevice& d, VideoSurface*) { d.setTimeFormat(0); },
       MediaBackend::kResultNoDevice},
      {"display rect", [](MediaDevice& d, VideoSurface*) { d.setDisplayRect(QRect(0, 0, 160, 120)); },
       kFailedOpenCode},
      {"display", [](MediaDevice& d, VideoSurface* s) { d.setDisplay(s); }, kFailedOpenCode},
      {"from position", [](MediaDevice& d, VideoSurface*) { d.setFromPosition(10); }, kFailedOpenCode},
      {"file name", [](MediaDevice& d, VideoSurface*) { d.setFileName("/x.wav"); }, kFailedOpenCode},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Repeated for each row, because some rows overwrite the last error the next one compares
    // against.
    failOpen();
    EXPECT_NO_THROW(row.run(*device, &surface));
    EXPECT_TRUE(backend->commands.isEmpty()) << backend->commands.join(" | ").toStdString();
    EXPECT_EQ(device->lastError(), row.lastError);
  }
  // The "display" row set this with nothing open, and the failed opens of the later rows did not
  // drop it.
  EXPECT_EQ(device->display(), &surface);
}

TEST_F(MediaDeviceTest, OpenDeviceSendsEachCommandAndKeepsItsResult) {
  struct Row {
    const char* name;
    std::function<void(MediaDevice&)> run;
    const char* command;
    const char* resultKey;
  };
  // The fake looks results up by the bare command word, while the recorded command carries its
  // argument: "seek 700" is refused through the key "seek".
  const Row rows[] = {
      {"play", [](MediaDevice& d) { d.play(); }, "play", "play"},
      {"pause", [](MediaDevice& d) { d.pause(); }, "pause", "pause"},
      {"stop", [](MediaDevice& d) { d.stop(); }, "stop", "stop"},
      {"seek", [](MediaDevice& d) { d.setPosition(700); }, "seek 700", "seek"},
      {"time format", [](MediaDevice& d) { d.setTimeFormat(0); }, "timeformat 0", "timeformat"},
      {"close", [](MediaDevice& d) { d.close(); }, "close", "close"},
  };
  constexpr int kRefusal = 263;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Opened anew for each row, since the "close" row ends with no device.
    openFile();
    // 100 of 3000 is not the end, so play sends no rewind and its command stands alone.
    backend->lengthMs = 3000;
    backend->positionMs = 100;
    backend->commands.clear();
    backend->results[row.resultKey] = kRefusal;
    // With a device open, a refused command is not an exception; the code is only kept for
    // lastError().
    EXPECT_NO_THROW(row.run(*device));
    EXPECT_EQ(backend->commands, QStringList{row.command});
    EXPECT_EQ(device->lastError(), kRefusal);
    // Otherwise the refusal would also apply to commands of later rows, such as the close that
    // comes before the next open.
    backend->results.clear();
  }
}

TEST_F(MediaDeviceTest, QueriesReturnTheBackendsValuesAndKeepTheResult) {
  openFile();
  backend->positionMs = 1500;
  backend->lengthMs = 3000;
  EXPECT_EQ(device->position(), 1500);
  EXPECT_EQ(device->length(), 3000);
  EXPECT_EQ(device->lastError(), 0);
  // The fake still holds 1500; the refusal alone makes the answer 0, so a caller must look at
  // lastError() to tell it from a real start position.
  backend->results["position"] = 263;
  EXPECT_EQ(device->position(), 0);  // no answer reads as 0
  EXPECT_EQ(device->lastError(), 263);
}

TEST_F(MediaDeviceTest, HmsIsRefusedAndOnlyKept) {
  openFile();
  // The refusal does not throw, and the backend goes on counting in milliseconds.
  EXPECT_NO_THROW(device->setTimeFormat(MediaBackend::kTimeFormatHms));
  EXPECT_EQ(device->lastError(), MediaBackend::kResultUnsupportedTimeFormat);
  EXPECT_EQ(backend->timeFormat, MediaBackend::kTimeFormatMilliseconds);
}

TEST_F(MediaDeviceTest, OpenClosesTheOpenFileFirst) {
  openFile(QStringLiteral("/media/a.wav"));
  openFile(QStringLiteral("/media/b.wav"));
  // The close comes between the two opens, so the backend never holds two files at once.
  EXPECT_EQ(backend->commands, (QStringList{"open /media/a.wav", "close", "open /media/b.wav"}));
  EXPECT_TRUE(device->isOpen());
}

TEST_F(MediaDeviceTest, FailedOpenLeavesNoDeviceAndThrowsTheBackendText) {
  // The open file is closed before the new one is tried, so a failed open does not fall back to
  // a.wav: no file is left, though the device keeps the name that failed.
  openFile(QStringLiteral("/media/a.wav"));
  backend->openResult = 42;
  device->setFileName(QStringLiteral("/media/missing.wav"));
  EXPECT_EQ(thrownText([&] { device->open(); }), FakeMediaBackend::textFor(42));
  EXPECT_FALSE(device->isOpen());
  EXPECT_FALSE(backend->isOpen);
  EXPECT_EQ(device->lastError(), 42);
  EXPECT_EQ(device->fileName(), "/media/missing.wav");
  EXPECT_EQ(backend->commands, (QStringList{"open /media/a.wav", "close", "open /media/missing.wav"}));
  // The text of the failed open is told once, by the open itself; later checked operations give
  // the usual text.
  EXPECT_EQ(thrownText([&] { device->play(); }), QString::fromUtf8(kNoDeviceOpenText));
}

// A file the backend gave up (it stopped answering) closes the device: the window's tick sees no
// device, and the next checked operation says why once, then the usual text again (a play says
// it at once). A new open starts afresh.
TEST_F(MediaDeviceTest, ALostFileClosesTheDeviceAndSaysWhyOnce) {
  const QString lost = FakeMediaBackend::textFor(MediaBackend::kResultFileLost);
  // Each row pairs the command whose result reports the loss with the operation that runs into it.
  // The first three return quietly and leave the reason for the next checked operation; play
  // throws it at once.
  const std::pair<const char*, std::function<void()>> discoveries[] = {
      {"position", [&] { EXPECT_EQ(device->position(), 0); }},
      {"length", [&] { EXPECT_EQ(device->length(), 0); }},
      {"seek", [&] { device->setPosition(100); }},
      {"play", [&] { EXPECT_EQ(thrownText([&] { device->play(); }), lost); }},
  };
  for (const auto& [command, discover] : discoveries) {
    SCOPED_TRACE(command);
    backend->results.clear();
    openFile();
    backend->results[QString::fromUtf8(command)] = MediaBackend::kResultFileLost;
    // Play asks for the position before it sends its command, to see whether it must rewind, so a
    // lost file has to show in that answer too.
    if (QByteArrayView(command) == "play") {
      backend->results[QStringLiteral("position")] = MediaBackend::kResultFileLost;
    }
    discover();
    EXPECT_FALSE(device->isOpen());
    EXPECT_EQ(device->lastError(), MediaBackend::kResultFileLost);
    // After position, length or seek this call delivers the reason: 1 + 0 = 1 in the sum below.
    // After play the reason has been given already, so this gets the usual text: 0 + 1 = 1.
    const QString first = thrownText([&] { device->length(); });
    const QString second = thrownText([&] { device->play(); });
    // Said exactly once, whichever operation found the loss.
    EXPECT_EQ(int(first == lost) + int(QByteArrayView(command) == "play"), 1);
    EXPECT_EQ(second, QString::fromUtf8(kNoDeviceOpenText));
  }
  backend->results.clear();
  EXPECT_NO_THROW(openFile());
  EXPECT_TRUE(device->isOpen());
}

TEST_F(MediaDeviceTest, CodeWithoutTextGivesUnknownErrorText) {
  backend->openResult = 99;
  // Makes the fake have no text for 99, so the device must supply its own rather than throw an
  // empty message.
  backend->unknownCode = 99;
  device->setFileName(QStringLiteral("/media/a.wav"));
  EXPECT_EQ(thrownText([&] { device->open(); }), QString::fromUtf8(kUnknownErrorText));
}

TEST_F(MediaDeviceTest, PlayRewindsOnlyAtTheEndWithoutPendingStart) {
  struct Row {
    const char* name;
    qint32 position;
    qint32 length;
    std::optional<qint32> pending;
    int positionResult;
    QStringList commands;
  };
  // The end is reached when the position equals the length, so 3000 of 3000 rewinds, and so does 0
  // of 0. A stored start position replaces the rewind, since play then names its own place. A
  // position that could not be read does not count as the end: only "play" is sent.
  const Row rows[] = {
      {"at the end", 3000, 3000, std::nullopt, 0, {"seek start", "play"}},
      {"in the middle", 1200, 3000, std::nullopt, 0, {"play"}},
      {"at the start", 0, 3000, std::nullopt, 0, {"play"}},
      {"empty media", 0, 0, std::nullopt, 0, {"seek start", "play"}},
      {"at the end, start pending", 3000, 3000, 800, 0, {"play from 800"}},
      {"position unknown", 3000, 3000, std::nullopt, 5, {"play"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    openFile();
    backend->positionMs = row.position;
    backend->lengthMs = row.length;
    backend->results["position"] = row.positionResult;
    backend->results["seek"] = 9;  // the rewind's result is not kept
    // Stored after the open and just for this row; the play below spends it, so the next row
    // starts without one.
    if (row.pending) {
      device->setFromPosition(*row.pending);
    }
    backend->commands.clear();
    device->play();
    EXPECT_EQ(backend->commands, row.commands);
    // This is the result of the play; the 9 of a refused rewind does not show, nor does the 5 of
    // the refused position query.
    EXPECT_EQ(device->lastError(), 0);
    backend->results.clear();
  }
}

TEST_F(MediaDeviceTest, StartPositionSurvivesEverythingButOnePlay) {
  // Set before any file is open and carried through stop, pause, a seek, the close and the opening
  // of another file until the first play takes it.
  device->setFromPosition(2500);
  openFile(QStringLiteral("/media/a.wav"));
  backend->lengthMs = 3000;
  device->stop();
  device->pause();
  device->setPosition(100);
  device->close();
  openFile(QStringLiteral("/media/b.wav"));
  // A length above the position keeps the second play from rewinding, as 0 of 0 would count as the
  // end and add a "seek start".
  backend->lengthMs = 3000;
  backend->results["play"] = 11;  // spent even when the play is refused
  device->play();
  backend->results.clear();
  device->play();
  EXPECT_EQ(backend->commands, (QStringList{"open /media/a.wav", "stop", "pause", "seek 100", "close",
                                            "open /media/b.wav", "play from 2500", "play"}));
}

TEST_F(MediaDeviceTest, LaterStartPositionReplacesTheEarlierOne) {
  openFile();
  backend->lengthMs = 3000;
  // There is room for one start position, not a queue: 200 overwrites 100 before the play.
  device->setFromPosition(100);
  device->setFromPosition(200);
  device->play();
  EXPECT_EQ(backend->commands.last(), "play from 200");
}

TEST_F(MediaDeviceTest, OpenLearnsVideoAndPictureSize) {
  backend->withVideo = true;
  backend->videoSize = QSize(320, 240);
  openFile();
  EXPECT_TRUE(device->hasVideo());
  EXPECT_EQ(device->pictureSize(), QSize(320, 240));
  // The second open shows that the answer belongs to the file open now and is not carried over
  // from the one before.
  backend->withVideo = false;
  openFile();
  EXPECT_FALSE(device->hasVideo());
}

TEST_F(MediaDeviceTest, DisplayRectZeroSizeRule) {
  struct Row {
    QRect given;
    const char* sent;
  };
  // The picture's own size steps in only when width and height are both 0, and the offset is kept:
  // 10,20 with 0 by 0 becomes 10,20,320,240. With a single 0, as in 160 by 0, the rectangle goes
  // out unchanged.
  const Row rows[] = {
      {QRect(0, 0, 160, 120), "rect 0,0,160,120"}, {QRect(0, 0, 0, 0), "rect 0,0,320,240"},
      {QRect(10, 20, 0, 0), "rect 10,20,320,240"}, {QRect(0, 0, 160, 0), "rect 0,0,160,0"},
      {QRect(0, 0, 0, 120), "rect 0,0,0,120"},
  };
  // Has to be set before the open, as without video no rectangle is sent at all.
  backend->withVideo = true;
  backend->videoSize = QSize(320, 240);
  openFile();
  for (const Row& row : rows) {
    backend->commands.clear();
    device->setDisplayRect(row.given);
    EXPECT_EQ(backend->commands, QStringList{row.sent});
  }
  // A refused rectangle does not throw; its code becomes the last result.
  backend->results["rect"] = 8;
  device->setDisplayRect(QRect(0, 0, 160, 120));
  EXPECT_EQ(device->lastError(), 8);
}

TEST_F(MediaDeviceTest, DisplayRectWithoutVideoDoesNothingAtAll) {
  openFile();
  device->setTimeFormat(MediaBackend::kTimeFormatHms);  // leaves a known last error
  backend->commands.clear();
  device->setDisplayRect(QRect(0, 0, 160, 120));
  EXPECT_TRUE(backend->commands.isEmpty());
  // The marker survives, so the call stored no result, not even a success.
  EXPECT_EQ(device->lastError(), MediaBackend::kResultUnsupportedTimeFormat);
}

TEST_F(MediaDeviceTest, DisplayIsKeptUntilVideoIsOpenThenApplied) {
  device->setDisplay(&surface);
  EXPECT_TRUE(backend->commands.isEmpty());
  openFile();  // no video: the display is not sent
  EXPECT_EQ(backend->commands, QStringList{"open /media/a.wav"});
  EXPECT_EQ(backend->surface, nullptr);
  backend->withVideo = true;
  // The display set before the first open is still kept and now goes out by itself, after the
  // open, with no second setDisplay().
  openFile();
  EXPECT_EQ(backend->commands.last(), "surface");
  EXPECT_EQ(backend->surface, &surface);
  EXPECT_EQ(device->display(), &surface);
}

TEST_F(MediaDeviceTest, DisplayMovesThePictureAtOnceWithVideoOpen) {
  NullSurface other;
  backend->withVideo = true;
  openFile();
  // With video open there is no wait for the next open: the backend has the new surface when the
  // call returns.
  device->setDisplay(&other);
  EXPECT_EQ(backend->surface, &other);
  // An empty display is only kept; the picture stays where it is.
  backend->commands.clear();
  device->setDisplay(nullptr);
  EXPECT_TRUE(backend->commands.isEmpty());
  EXPECT_EQ(device->display(), nullptr);
}

TEST_F(MediaDeviceTest, RefusedDisplayBecomesEmpty) {
  backend->withVideo = true;
  openFile();
  backend->results["surface"] = 6;
  device->setDisplay(&surface);
  // The device forgets a display the backend would not take, so display() does not name a place
  // where no picture is shown.
  EXPECT_EQ(device->display(), nullptr);
  EXPECT_EQ(device->lastError(), 6);

  // Also when the open applies it: the open itself still succeeds.
  device->setDisplay(&surface);  // refused again
  // An accepted setDisplay() in between gives the device a display again; without it the open
  // below would have none to apply and the refusal would not come up.
  backend->results.clear();
  device->setDisplay(&surface);
  backend->results["surface"] = 6;
  // Only the open's own result decides whether open() throws. The refused surface costs the
  // display, not the file.
  EXPECT_NO_THROW(openFile());
  EXPECT_TRUE(device->isOpen());
  EXPECT_EQ(device->display(), nullptr);
}

}  // namespace

namespace {

// What the device told its listeners during one operation.
struct Told {
  // Counts of the `moved` and `fileChanged` signals. The order of the two fields matters, as the
  // expected values are written as {seeks, fileChanges}.
  int seeks = 0;
  int fileChanges = 0;
};

// A display that comes into view again has the current picture drawn there once more: only the
// display, only with video open, and a refusal neither empties it nor becomes the last result.
TEST_F(MediaDeviceTest, TheDisplayShownAgainIsDrawnAgainOnlyWithVideoOpen) {
  NullSurface other;
  device->setDisplay(&surface);
  device->displayShownAgain(&surface);  // nothing open
  openFile();                           // no video
  device->displayShownAgain(&surface);
  // Neither call added a command: the first had no file, the second a file without video.
  EXPECT_EQ(backend->commands, QStringList{"open /media/a.wav"});

  backend->withVideo = true;
  openFile();
  backend->commands.clear();
  // A surface that is not the device's display is ignored, even with video open.
  device->displayShownAgain(&other);
  EXPECT_TRUE(backend->commands.isEmpty());
  backend->results["surface"] = 6;
  device->displayShownAgain(&surface);
  EXPECT_EQ(backend->commands, QStringList{"surface"});
  // Unlike a refusal in setDisplay(), this one leaves the display set, so it can be drawn there
  // the next time it comes into view.
  EXPECT_EQ(device->display(), &surface);
  EXPECT_EQ(device->lastError(), 0);
}

}  // namespace

// The listeners hear of every move of the media to another place (a seek, a play from a start
// position, the rewind at the end) and of every file opened or closed, and of nothing else.
TEST_F(MediaDeviceTest, ListenersHearOfMovesAndOfOpensAndCloses) {
  Told told;
  // A connection to a lambda without a context object is direct, so the counts are complete as
  // soon as the operation returns.
  QObject::connect(device.get(), &MediaDevice::moved, [&] { ++told.seeks; });
  QObject::connect(device.get(), &MediaDevice::fileChanged, [&] { ++told.fileChanges; });
  // Keeps the "play" row away from the end of the media, where a rewind would count as a move.
  backend->lengthMs = 3000;
  struct Row {
    const char* name;
    std::function<void()> operation;
    Told expected;
  };
  // The rows share one device and build on each other, so their order matters: one stores the
  // start position the next one spends, and the close near the end finds nothing open because the
  // failed open before it closed the file. Opening over an open file counts 2, one for the close
  // and one for the open; when that open fails only the close is left, so 1.
  const Row rows[] = {
      {"open", [&] { openFile(); }, {0, 1}},
      {"open over an open file", [&] { openFile(QStringLiteral("/media/b.wav")); }, {0, 2}},
      {"play", [&] { device->play(); }, {0, 0}},
      {"pause", [&] { device->pause(); }, {0, 0}},
      {"stop", [&] { device->stop(); }, {0, 0}},
      {"seek", [&] { device->setPosition(1200); }, {1, 0}},
      {"start position stored", [&] { device->setFromPosition(500); }, {0, 0}},
      {"play from the start position", [&] { device->play(); }, {1, 0}},
      {"play at the end rewinds",
       [&] {
         backend->positionMs = 3000;
         device->play();
       },
       {1, 0}},
      {"queries", [&] { (void)device->position(), (void)device->length(), (void)device->tags(); }, {0, 0}},
      {"failed open over an open file (closed first)",
       [&] {
         backend->openResult = kFailedOpenCode;
         EXPECT_THROW(openFile(QStringLiteral("/media/bad.wav")), MediaDeviceError);
       },
       {0, 1}},
      {"close with nothing open", [&] { device->close(); }, {0, 0}},
  };
  for (const Row& row : rows) {
    // Each row is measured alone, though the state of the device carries on.
    told = {};
    row.operation();
    EXPECT_EQ(told.seeks, row.expected.seeks) << row.name;
    EXPECT_EQ(told.fileChanges, row.expected.fileChanges) << row.name;
  }
}

TEST_F(MediaDeviceTest, TagsOnlyWhileAFileIsOpen) {
  // The backend has these tags before any open, so the empty answers before the open and after the
  // close come from no file being open, not from missing tags.
  backend->fileTags =
      MediaTags{.title = QStringLiteral("Lied"), .artist = QStringLiteral("Chor"), .album = {}};
  EXPECT_TRUE(device->tags().title.isEmpty());
  openFile();
  EXPECT_EQ(device->tags().title, QLatin1String("Lied"));
  EXPECT_EQ(device->tags().artist, QLatin1String("Chor"));
  device->close();
  EXPECT_TRUE(device->tags().title.isEmpty());
}
