// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/support/floor_players.h"

#include <mpv/client.h>

#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <chrono>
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

  // The next frame, repainted through Qt or put into the window past its repaint; with
  // `onlyWhenDue`, put only when the screen has refreshed since the last put (the stars move on
  // every tick all the same).
  void step(bool pastQt, bool onlyWhenDue = false) {
    stars_.makeFrame();
    if (onlyWhenDue && !DirectFrame::due(heldSince_)) {
      return;
    }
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
  std::optional<std::chrono::steady_clock::time_point> heldSince_;
};

// The least a counter shown at each refresh of the screen costs, before any text is laid out or
// drawn: a 54 x 14 area at the label's place gets pixels that change with the position and is put
// past Qt's repaint, at most once per refresh (as the window's counter and starfield are).
class CounterPutView : public QWidget {
 public:
  explicit CounterPutView(bool withStars)
      : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint),
        counter_(new CounterArea(this)),
        stars_(withStars ? new StarArea(this) : nullptr) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(443, 243);
  }

  void tick(qint64 position) {
    counter_->step(position);
    if (stars_ != nullptr) {
      stars_->step(true, true);
    }
  }

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::darkGray); }

 private:
  class CounterArea : public QWidget {
   public:
    explicit CounterArea(QWidget* parent)
        : QWidget(parent), picture_(kArea.size(), QImage::Format_RGB32), direct_(this) {
      setAttribute(Qt::WA_OpaquePaintEvent);
      setGeometry(kArea);
      picture_.fill(Qt::black);
    }

    void step(qint64 position) {
      if (!DirectFrame::due(heldSince_)) {
        return;
      }
      picture_.fill(QColor::fromRgb(0xff000000u | static_cast<quint32>(position & 0xffffff)));
      if (!direct_.put(picture_)) {
        update();
      }
    }

   protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).drawImage(0, 0, picture_); }

   private:
    static constexpr QRect kArea{380, 225, 54, 14};
    QImage picture_;
    DirectFrame direct_;
    std::optional<std::chrono::steady_clock::time_point> heldSince_;
  };

  CounterArea* counter_;
  StarArea* stars_;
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

enum class Shown {
  NoTimer,
  Nothing,
  Label,
  LabelAndStars,
  LabelAndStarsPastQt,
  CounterPut,
  CounterAndStarsPut
};

int playWithTimer(int argc, char** argv, const char* file, Shown shown) {
  QApplication app(argc, argv);
  mpv_handle* mpv = startBarePlayback(file);
  if (mpv == nullptr) {
    return 1;
  }
  // Without a window no widget is made at all.
  std::optional<PlainView> view;
  std::optional<CounterPutView> putView;
  if (shown == Shown::CounterPut || shown == Shown::CounterAndStarsPut) {
    putView.emplace(shown == Shown::CounterAndStarsPut);
    putView->show();
  } else if (shown != Shown::NoTimer && shown != Shown::Nothing) {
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
    if (putView) {
      putView->tick(position);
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

int playWithCounterPut(int argc, char** argv, const char* file) {
  return playWithTimer(argc, argv, file, Shown::CounterPut);
}

int playWithCounterAndStarsPut(int argc, char** argv, const char* file) {
  return playWithTimer(argc, argv, file, Shown::CounterAndStarsPut);
}
