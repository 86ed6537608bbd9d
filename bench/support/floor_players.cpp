// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/support/floor_players.h"

#include <mpv/client.h>

#include <QApplication>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <ctime>

#include <xcb/xcb.h>

#include "bench/support/bare_player.h"
#include "widgets/starfield_core.h"

namespace {

constexpr int kTickMs = 10;

qint64 positionMs(mpv_handle* mpv) {
  double seconds = 0;
  mpv_get_property(mpv, "time-pos", MPV_FORMAT_DOUBLE, &seconds);
  return qRound64(seconds * 1000);
}

// The position label and the starfield area, painted the plain way: text on black, the frame
// as it is.
class PlainView : public QWidget {
 public:
  PlainView(bool withStars, bool starsPastQt)
      : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint),
        withStars_(withStars),
        starsPastQt_(starsPastQt) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(443, 243);
    stars_.setSize(QSize(156, 116));
  }

  void tick(qint64 position) {
    const QString text = QString::number(position);
    if (text != label_) {
      label_ = text;
      update(kLabelArea);
    }
    if (withStars_) {
      stars_.makeFrame();
      if (starsPastQt_) {
        putStars();
      } else {
        update(kStarArea);
      }
    }
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    if (event->region().intersects(kLabelArea)) {
      painter.fillRect(rect(), Qt::darkGray);
      painter.fillRect(kLabelArea, Qt::black);
      painter.setPen(Qt::green);
      painter.drawText(kLabelArea, Qt::AlignRight | Qt::AlignVCenter, label_);
    }
    if (withStars_) {
      painter.drawImage(kStarArea.topLeft(), stars_.frame());
    }
  }

 private:
  static constexpr QRect kLabelArea{380, 225, 54, 14};
  static constexpr QRect kStarArea{278, 10, 156, 116};
  // The frame straight into the window with one PutImage request: no repaint, no backing store,
  // no round trip (the window's visual is the screen's 24-bit one, 32 bits per pixel).
  void putStars() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || !isVisible()) {
      return;
    }
    xcb_connection_t* connection = x11->connection();
    if (gc_ == 0) {
      gc_ = xcb_generate_id(connection);
      xcb_create_gc(connection, gc_, xcb_window_t(winId()), 0, nullptr);
    }
    const QImage& frame = stars_.frame();
    xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, xcb_window_t(winId()), gc_,
                  std::uint16_t(frame.width()), std::uint16_t(frame.height()), std::int16_t(kStarArea.x()),
                  std::int16_t(kStarArea.y()), 0, 24, std::uint32_t(frame.sizeInBytes()), frame.constBits());
    xcb_flush(connection);
  }

  bool withStars_;
  bool starsPastQt_;
  xcb_gcontext_t gc_ = 0;
  StarfieldCore stars_;
  QString label_;
};

enum class Shown { Nothing, Label, LabelAndStars, LabelAndStarsPastQt };

int playWithTimer(int argc, char** argv, const char* file, Shown shown) {
  QApplication app(argc, argv);
  mpv_handle* mpv = startBarePlayback(file);
  if (mpv == nullptr) {
    return 1;
  }
  const bool window = shown != Shown::Nothing;
  PlainView view(shown == Shown::LabelAndStars || shown == Shown::LabelAndStarsPastQt,
                 shown == Shown::LabelAndStarsPastQt);
  if (window) {
    view.show();
  }
  QTimer timer;
  timer.setTimerType(Qt::PreciseTimer);
  timer.setInterval(kTickMs);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    const qint64 position = positionMs(mpv);
    if (window) {
      view.tick(position);
    }
  });
  timer.start();
  const int result = QApplication::exec();
  mpv_terminate_destroy(mpv);
  return result;
}

}  // namespace

int playWithSleepLoop(const char* file) {
  mpv_handle* mpv = startBarePlayback(file);
  if (mpv == nullptr) {
    return 1;
  }
  timespec due{};
  clock_gettime(CLOCK_MONOTONIC, &due);
  for (;;) {
    due.tv_nsec += kTickMs * 1000000L;
    if (due.tv_nsec >= 1000000000L) {
      due.tv_nsec -= 1000000000L;
      ++due.tv_sec;
    }
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr);
    static_cast<void>(positionMs(mpv));
  }
}

int playWithQtTimer(int argc, char** argv, const char* file) {
  return playWithTimer(argc, argv, file, Shown::Nothing);
}

int playWithPlainLabelWindow(int argc, char** argv, const char* file) {
  return playWithTimer(argc, argv, file, Shown::Label);
}

int playWithPlainStarWindow(int argc, char** argv, const char* file) {
  return playWithTimer(argc, argv, file, Shown::LabelAndStars);
}

int playWithStarsPastQt(int argc, char** argv, const char* file) {
  return playWithTimer(argc, argv, file, Shown::LabelAndStarsPastQt);
}
