// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <optional>

#include "widgets/shared_image.h"

struct xcb_connection_t;

// Whether the whole widget shows within its window: at every level it lies within its parent and
// no shown sibling above it (later among the parent's children) overlaps it. Qt's
// visibleRegion() would not do: it leaves out siblings that paint with transparency, such as the
// skin's pictures.
bool showsWholeAndUncovered(const QWidget* widget);

// Sends an opaque widget's new picture straight to its window on an X server as one image
// request, through shared memory where the server offers it, past Qt's repaint: no paint pass over the widget
// tree, no round trip to the server before the backing store may be written, no flush of the backing store.
// For an area that changes 100 times a second that is most of a frame's cost.
//
// Only where the result is exactly what a repaint would show: the xcb platform, a device pixel
// ratio of 1, a 24-bit window, the widget shown and covered by nothing. Elsewhere put() returns
// false and the caller repaints as usual. Qt's backing store keeps the picture it painted last,
// so the widget must also paint its current picture in its paint event (an expose between two
// puts shows the older picture for one frame).
//
// The puts of all widgets are written to the server once per pass of the event loop, together:
// the counter and a starfield frame made on the same timer wake-up travel in one write and wake
// the server once.
class DirectFrame {
 public:
  explicit DirectFrame(QWidget* widget);
  ~DirectFrame();
  DirectFrame(const DirectFrame&) = delete;
  DirectFrame& operator=(const DirectFrame&) = delete;

  // `frame` is the widget's picture at its size, or a part of it placed at `at` in the widget,
  // in QImage::Format_RGB32; of a picture reaching past the widget (a video larger than its
  // panel), the part inside it goes. Returns whether it went to the window.
  bool put(const QImage& frame, QPoint at = QPoint(0, 0));
  // Whether a put would go to the window now (to skip making a frame that could not).
  bool fits();
  // Whether a put now would be seen: the screen has refreshed since the last write of puts, or
  // puts made in this pass are still to be written (a put joins them). A picture that changes
  // faster than the screen refreshes (every 10 ms on a 60 Hz screen) need not be put between two
  // refreshes: nobody could see it. The caller keeps the picture and puts a later one.
  static bool due();
  // due() for a picture that may be held back: `heldSince` is when its first picture not put
  // was made. A picture held back for a whole refresh is due all the same: other puts (video
  // frames as fast as the screen, a counter just before a starfield's turn) may begin a write
  // every refresh, and it would never find one free. Notes the hold when not due; clears it
  // when due.
  static bool due(std::optional<std::chrono::steady_clock::time_point>& heldSince);
  // The refresh period of the screen the last write went to (noted with its first put, so the
  // checks of every tick need not ask the screen), for a caller that waits for the next due put.
  static std::chrono::nanoseconds refreshPeriod();

 private:
  bool prepare();

  QPointer<QWidget> widget_;
  // The application's X connection, found once: the lookup through Qt's native interface costs
  // more than the rest of a put's checks together.
  xcb_connection_t* connection_ = nullptr;
  // The window the GC was made for; another window (the widget re-parented, the window made
  // anew) gets a new one.
  std::uint32_t window_ = 0;
  std::uint32_t gc_ = 0;
  bool depthFits_ = false;
  SharedImage shared_;
};
