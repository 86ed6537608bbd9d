// SPDX-License-Identifier: GPL-3.0-or-later
// The pictures that go straight to the window past Qt's repaint (a video frame, or the part the
// panel shows of a larger one; a counter's new caption) are on screen at once, pixel for pixel
// what Qt itself paints there, through shared memory and without it; they reach the server with
// the event loop's next pass, and captions faster than the screen refreshes wait for its next
// refresh. The checks run in a child of this binary on a private X server.
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include "tests/support/xvfb_server.h"
#include "ui/display_panel.h"
#include "ui/fonts.h"
#include "widgets/skin_label.h"
#include "widgets/starfield.h"

namespace {

// Set in the child's environment: "shm" or "no-shm", what the child's server offers.
constexpr const char* kChildVariable = "QUORVI_DIRECT_PATHS_CHILD";

xcb_connection_t* connection() {
  return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

// The window's pixels in `area` as the X server holds them (Xvfb composes nothing: what the
// window holds is on the screen). Asked through the program's own connection, the request goes
// after every put made so far; through `other`, only what was written to the server shows.
QImage onScreen(const QWidget& window, const QRect& area, xcb_connection_t* other = nullptr) {
  xcb_connection_t* c = other != nullptr ? other : connection();
  const std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(
      xcb_get_image_reply(c,
                          xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, xcb_window_t(window.winId()),
                                        std::int16_t(area.x()), std::int16_t(area.y()),
                                        std::uint16_t(area.width()), std::uint16_t(area.height()), ~0u),
                          nullptr),
      &std::free);
  if (reply == nullptr) {
    return {};
  }
  QImage image(xcb_get_image_data(reply.get()), area.width(), area.height(), area.width() * 4,
               QImage::Format_RGB32);
  QImage copy = image.copy();
  for (int y = 0; y < copy.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(copy.scanLine(y));
    for (int x = 0; x < copy.width(); ++x) {
      row[x] |= 0xff000000u;
    }
  }
  return copy;
}

// What `other` sees of `area` once it differs from `shown`, asked again for up to a second
// without running the event loop or touching the program's connection: a put written to the
// server shows up, one left in the program's buffer never does. The server may take the other
// client's request first when both wait (it serves the one it served least recently), so a
// single read right after the put could see the older picture.
QImage changedFor(const QWidget& window, const QRect& area, xcb_connection_t* other, const QImage& shown) {
  QElapsedTimer clock;
  clock.start();
  QImage seen = onScreen(window, area, other);
  while (seen == shown && clock.elapsed() < 1000) {
    QThread::msleep(5);
    seen = onScreen(window, area, other);
  }
  return seen;
}

void settle(int ms) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
}

// How many different pictures `area` showed on the server (read through `other`, so only what
// was written counts) in `looks` looks 50 ms or more apart, while the event loop runs. A number
// of looks, not a time: on a busy machine each look takes longer.
int picturesSeen(const QWidget& window, const QRect& area, xcb_connection_t* other, int looks) {
  QSet<QByteArray> seen;
  for (int look = 0; look < looks; ++look) {
    settle(50);
    const QImage shown = onScreen(window, area, other);
    seen.insert(QByteArray(reinterpret_cast<const char*>(shown.constBits()), int(shown.sizeInBytes())));
  }
  return int(seen.size());
}

// A backdrop in which every pixel differs from its neighbours, beneath the counter.
class Backdrop : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    QLinearGradient gradient(0, 0, width(), height());
    gradient.setColorAt(0, QColor(20, 90, 160));
    gradient.setColorAt(1, QColor(230, 200, 40));
    painter.fillRect(rect(), gradient);
  }
};

QImage noise(QSize size, quint32 seed) {
  QRandomGenerator random(seed);
  QImage image(size, QImage::Format_RGB32);
  for (int y = 0; y < size.height(); ++y) {
    for (int x = 0; x < size.width(); ++x) {
      image.setPixel(x, y, 0xff000000u | (random.generate() & 0xffffffu));
    }
  }
  return image;
}

TEST(DirectPathsChild, OnScreenAtOnceAndAsQtPaintsIt) {
  const QByteArray mode = qgetenv(kChildVariable);
  if (mode.isEmpty()) {
    GTEST_SKIP() << "runs in the child that DirectPaths starts on its own X server";
  }
  const xcb_query_extension_reply_t* shm = xcb_get_extension_data(connection(), &xcb_shm_id);
  ASSERT_EQ(shm != nullptr && shm->present != 0, mode == "shm") << "the server is not as the parent asked";

  installFontSubstitutes();  // as the main window does: the counter's face is a bitmap face
  QWidget window(nullptr, Qt::FramelessWindowHint);
  window.setGeometry(0, 0, 320, 200);
  auto* backdrop = new Backdrop(&window);
  backdrop->setGeometry(window.rect());
  auto* panel = new DisplayPanel(&window);
  panel->setGeometry(10, 10, 160, 120);
  auto* counter = new SkinLabel(&window);
  counter->setGeometry(280, 150, 6, 8);
  counter->setRightAligned(true);
  counter->setFont(skinFont(QStringLiteral("Terminal"), 8));
  counter->setTextColor(QColor(128, 0, 128));
  counter->setEnabled(false);
  counter->setCaption(QStringLiteral("1234"));
  window.show();
  QElapsedTimer clock;
  clock.start();
  while (!(window.windowHandle() != nullptr && window.windowHandle()->isExposed()) &&
         clock.elapsed() < 10000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  settle(300);

  // Video: the first frame at a place is repainted; the next at the same place goes straight
  // to the window, and is on screen before Qt has had a chance to paint anything. Of a picture
  // larger than the panel, at its own size (a video from the command line), the part the panel
  // cuts out.
  const QRect target(2, 3, 150, 110);
  const struct {
    QRect place;
    quint32 seed;
    const char* what;
  } videos[] = {
      {target, 1, "a frame"},
      {QRect(0, 0, 320, 240), 5, "the cut-out of a large frame"},
  };
  for (const auto& video : videos) {
    panel->showVideoFrame(noise(video.place.size(), video.seed), video.place);
    settle(100);
    const QImage next = noise(video.place.size(), video.seed + 1);
    panel->showVideoFrame(next, video.place);
    const QRect shown = video.place.intersected(panel->rect());
    const QImage expected = next.copy(shown.translated(-video.place.topLeft()));
    EXPECT_EQ(onScreen(window, shown.translated(panel->pos())), expected)
        << video.what << " is not on screen at once, or not exact";
    // Once the frames pause, Qt paints the last one as well: the same pixels.
    settle(400);
    EXPECT_EQ(onScreen(window, shown.translated(panel->pos())), expected) << video.what;
  }

  // A counter's new caption of the same width: composed onto the strip beneath it and put.
  settle(300);
  const QRect label = counter->geometry();
  const QImage before = onScreen(window, label);
  counter->setCaption(QStringLiteral("1235"));
  ASSERT_EQ(counter->geometry(), label) << "the same number of digits keeps the label's size";
  const QImage direct = onScreen(window, label);
  EXPECT_NE(direct, before) << "the new caption is not on screen at once";
  counter->repaint();
  const QImage byQt = onScreen(window, label);
  EXPECT_EQ(direct, byQt) << "the caption put past Qt differs from Qt's own painting";

  // Another client sees a put once the event loop has made one pass.
  const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> other(xcb_connect(nullptr, nullptr),
                                                                           &xcb_disconnect);
  ASSERT_EQ(xcb_connection_has_error(other.get()), 0);
  settle(100);
  counter->setCaption(QStringLiteral("1236"));
  QCoreApplication::processEvents();
  // The next caption within a refresh of the screen waits; with no newer one it goes once a
  // refresh has passed, as Qt would paint it.
  counter->setCaption(QStringLiteral("1237"));
  const QImage written = changedFor(window, label, other.get(), byQt);
  EXPECT_NE(written, byQt) << "the put was not written to the server by the event loop's pass";
  EXPECT_EQ(onScreen(window, label), written) << "a caption was put twice within a refresh";
  settle(60);
  const QImage owed = changedFor(window, label, other.get(), written);
  EXPECT_NE(owed, written) << "the caption held for the next refresh never reached the screen";
  counter->repaint();
  EXPECT_EQ(owed, onScreen(window, label)) << "the held caption differs from Qt's own painting";

  // Video frames as often as the screen refreshes begin a write every refresh; a counter that
  // changes every 10 ms meanwhile must still reach the screen, not wait for a refresh free of
  // other puts that never comes.
  settle(300);
  const QImage frames[] = {noise(target.size(), 3), noise(target.size(), 4)};
  int frameCount = 0;
  QTimer video;
  video.setTimerType(Qt::PreciseTimer);
  video.setInterval(std::chrono::milliseconds(1000 / 60));
  QObject::connect(&video, &QTimer::timeout,
                   [&] { panel->showVideoFrame(frames[++frameCount % 2], target); });
  int caption = 1300;
  QTimer tick;
  tick.setTimerType(Qt::PreciseTimer);
  tick.setInterval(10);
  QObject::connect(&tick, &QTimer::timeout, [&] { counter->setCaption(QString::number(++caption)); });
  video.start();
  tick.start();
  const int captionsSeen = picturesSeen(window, label, other.get(), 10);
  video.stop();
  tick.stop();
  EXPECT_GE(frameCount, 15) << "the frames did not come as often as asked";
  EXPECT_GE(captionsSeen, 5) << "the counter stood still on screen while frames came every refresh";

  // The counter and a starfield on 10 ms timers of their own, the field's 5 ms behind: each
  // counter put begins a write just before the field's turn, and the field must not wait for
  // a turn that finds the screen refreshed since, which never comes.
  panel->hide();
  auto* stars = new Starfield(&window);
  stars->setGeometry(10, 10, 160, 120);
  stars->setStars(200);
  stars->setDelay(10);
  stars->show();
  settle(100);
  const QRect field = stars->geometry();
  tick.start();
  QTimer::singleShot(5, [&] { stars->setActive(true); });
  const int fieldsSeen = picturesSeen(window, field, other.get(), 12);
  tick.stop();
  stars->setActive(false);
  EXPECT_GE(fieldsSeen, 6) << "the starfield stood still on screen beside the counter";
}

// Runs the child case above on a private X server with and without shared memory.
TEST(DirectPaths, FramesAndCaptionsPutPastQtAreExactWithAndWithoutSharedMemory) {
  for (const bool shared : {true, false}) {
    SCOPED_TRACE(shared ? "MIT-SHM" : "no MIT-SHM");
    XvfbServer x(
        640, 480,
        shared ? QStringList{} : QStringList{QStringLiteral("-extension"), QStringLiteral("MIT-SHM")});
    ASSERT_TRUE(x.running()) << "Xvfb did not start";
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), x.display());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QString::fromLatin1(kChildVariable),
               shared ? QStringLiteral("shm") : QStringLiteral("no-shm"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=DirectPathsChild.*")});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QByteArray said = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << said.toStdString();
    EXPECT_TRUE(said.contains("[  PASSED  ] 1 test")) << said.toStdString();
  }
}

}  // namespace
