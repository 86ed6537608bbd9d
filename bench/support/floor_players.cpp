// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/support/floor_players.h"

#include <mpv/client.h>

#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <ctime>
#include <optional>

#include "bench/support/bare_player.h"
#include "widgets/direct_frame.h"
#include "widgets/starfield_core.h"

namespace {

constexpr int kTickMs = 10;

qint64 positionMs(mpv_handle* mpv) {
  double seconds = 0;
  mpv_get_property(mpv, "time-pos", MPV_FORMAT_DOUBLE, &seconds);
  return qRound64(seconds * 1000);
}

// The starfield area: an opaque child that paints the frame as it is.
class StarArea : public QWidget {
 public:
  explicit StarArea(QWidget* parent) : QWidget(parent), direct_(this) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setGeometry(278, 10, 156, 116);
    stars_.setSize(size());
  }

  // The next frame, repainted through Qt or put into the window past its repaint.
  void step(bool pastQt) {
    stars_.makeFrame();
    if (!pastQt || !direct_.put(stars_.frame())) {
      update();
    }
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.drawImage(0, 0, stars_.frame());
  }

 private:
  StarfieldCore stars_;
  DirectFrame direct_;
};

// A window with the position label and, when asked, the starfield area, painted the plain way.
class PlainView : public QWidget {
 public:
  PlainView(bool withStars, bool starsPastQt)
      : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint),
        stars_(withStars ? new StarArea(this) : nullptr),
        starsPastQt_(starsPastQt) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(443, 243);
  }

  void tick(qint64 position) {
    const QString text = QString::number(position);
    if (text != label_) {
      label_ = text;
      update(kLabelArea);
    }
    if (stars_ != nullptr) {
      stars_->step(starsPastQt_);
    }
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::darkGray);
    painter.fillRect(kLabelArea, Qt::black);
    painter.setPen(Qt::green);
    painter.drawText(kLabelArea, Qt::AlignRight | Qt::AlignVCenter, label_);
  }

 private:
  static constexpr QRect kLabelArea{380, 225, 54, 14};
  StarArea* stars_;
  bool starsPastQt_;
  QString label_;
};

enum class Shown { NoTimer, Nothing, Label, LabelAndStars, LabelAndStarsPastQt };

int playWithTimer(int argc, char** argv, const char* file, Shown shown) {
  QApplication app(argc, argv);
  mpv_handle* mpv = startBarePlayback(file);
  if (mpv == nullptr) {
    return 1;
  }
  // Without a window no widget is made at all.
  std::optional<PlainView> view;
  if (shown != Shown::NoTimer && shown != Shown::Nothing) {
    view.emplace(shown == Shown::LabelAndStars || shown == Shown::LabelAndStarsPastQt,
                 shown == Shown::LabelAndStarsPastQt);
    view->show();
  }
  QTimer timer;
  timer.setTimerType(Qt::PreciseTimer);
  timer.setInterval(kTickMs);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    const qint64 position = positionMs(mpv);
    if (view) {
      view->tick(position);
    }
  });
  if (shown != Shown::NoTimer) {
    timer.start();
  }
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

int playWithQtApplicationOnly(int argc, char** argv, const char* file) {
  return playWithTimer(argc, argv, file, Shown::NoTimer);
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
