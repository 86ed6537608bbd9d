// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/direct_frame.h"

#include <QAbstractEventDispatcher>
#include <QGuiApplication>
#include <QScreen>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

#include "widgets/colour_key.h"

namespace {

xcb_connection_t* xcbConnection() {
  auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 != nullptr ? x11->connection() : nullptr;
}

// The 24-bit depth this class writes, 32 bits per pixel with the padding byte ignored, which is
// QImage::Format_RGB32's layout in memory on a little-endian server.
constexpr std::uint8_t kDepth = 24;

// Shared memory pays where the copy through the socket is large (a starfield or video frame is
// 70 KB); a few glyphs go cheaper in the request itself, with no reply to wait for.
constexpr qsizetype kSharedFromBytes = 16 * 1024;

// What the puts of this process share: they go to the server in one write per pass of the event
// loop (the counter and a starfield frame made on the same timer wake-up travel together and wake
// the server once), and a new write starts at most once per refresh of the screen.
struct Batch {
  QPointer<QAbstractEventDispatcher> flushesWith;
  bool pending = false;                           // puts made in this pass, not yet written
  std::chrono::steady_clock::time_point started;  // when the last write's first put was made
  std::chrono::nanoseconds period{};              // the refresh period of that put's screen
};

Batch& batch() {
  static Batch shared;
  return shared;
}

// Without a reported rate Qt assumes 60 Hz; so does this.
constexpr double kAssumedRefreshHz = 60.0;

std::chrono::nanoseconds refreshPeriodOf(const QWidget* widget) {
  const QScreen* screen = widget->screen();
  const double hz =
      screen != nullptr && screen->refreshRate() >= 1.0 ? screen->refreshRate() : kAssumedRefreshHz;
  return std::chrono::nanoseconds(static_cast<std::int64_t>(1e9 / hz));
}

// Flushes the connection before the event loop waits, or once it has run what was due. The
// first put of a write also notes when the next write is due, from the screen `widget` is on.
void flushWithTheEventLoop(xcb_connection_t* connection, const QWidget* widget) {
  Batch& b = batch();
  if (!b.pending) {
    b.started = std::chrono::steady_clock::now();
    b.period = refreshPeriodOf(widget);
  }
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
  if (dispatcher == nullptr) {
    xcb_flush(connection);
    return;
  }
  b.pending = true;
  if (b.flushesWith == dispatcher) {
    return;
  }
  b.flushesWith = dispatcher;
  const auto flush = [] {
    if (batch().pending) {
      batch().pending = false;
      // Looked up again: the connection outlives every put but not the application.
      if (xcb_connection_t* c = xcbConnection()) {
        xcb_flush(c);
      }
    }
  };
  // A pass that may wait emits aboutToBlock first and awake after; one that may not, awake.
  QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher, flush);
  QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, dispatcher, flush);
}

}  // namespace

bool showsWholeAndUncovered(const QWidget* widget) {
  QRect area = widget->rect();
  for (const QWidget* w = widget; !w->isWindow(); w = w->parentWidget()) {
    const QWidget* parent = w->parentWidget();
    if (parent == nullptr) {
      return false;
    }
    area.translate(w->pos());
    if (!parent->rect().contains(area)) {
      return false;
    }
    const QObjectList& siblings = parent->children();
    for (qsizetype i = siblings.indexOf(w) + 1; i < siblings.size(); ++i) {
      const auto* sibling = qobject_cast<const QWidget*>(siblings.at(i));
      if (sibling != nullptr && !sibling->isWindow() && sibling->isVisible() &&
          sibling->geometry().intersects(area)) {
        return false;
      }
    }
  }
  return true;
}

DirectFrame::DirectFrame(QWidget* widget) : widget_(widget) {}

DirectFrame::~DirectFrame() {
  // Only while the application (and so its connection) is still there.
  if (xcbConnection() != nullptr) {
    shared_.release();
    if (gc_ != 0) {
      xcb_free_gc(connection_, gc_);
    }
  }
}

bool DirectFrame::prepare() {
  if (connection_ == nullptr) {
    connection_ = xcbConnection();
  }
  xcb_connection_t* connection = connection_;
  QWidget* window = widget_ != nullptr ? widget_->window() : nullptr;
  if (connection == nullptr || window == nullptr || window->windowHandle() == nullptr) {
    return false;
  }
  const auto windowId = static_cast<std::uint32_t>(window->winId());
  if (windowId == window_) {
    return depthFits_;
  }
  if (gc_ != 0) {
    xcb_free_gc(connection, gc_);
    gc_ = 0;
  }
  window_ = windowId;
  // Asked once per window: the one round trip this path ever makes.
  const std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
      xcb_get_geometry_reply(connection, xcb_get_geometry(connection, windowId), nullptr), &std::free);
  const xcb_setup_t* setup = xcb_get_setup(connection);
  depthFits_ = geometry != nullptr && geometry->depth == kDepth &&
               setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
  if (depthFits_) {
    xcb_format_iterator_t format = xcb_setup_pixmap_formats_iterator(setup);
    bool thirtyTwoBits = false;
    for (; format.rem > 0; xcb_format_next(&format)) {
      if (format.data->depth == kDepth) {
        thirtyTwoBits = format.data->bits_per_pixel == 32;
      }
    }
    depthFits_ = thirtyTwoBits;
  }
  if (depthFits_) {
    gc_ = xcb_generate_id(connection);
    xcb_create_gc(connection, gc_, windowId, 0, nullptr);
  }
  return depthFits_;
}

bool DirectFrame::fits() {
  QWidget* widget = widget_;
  return widget != nullptr && widget->isVisible() && widget->devicePixelRatioF() == 1.0 &&
         !colour_key::drawnAsAlpha(widget) && showsWholeAndUncovered(widget) && prepare();
}

bool DirectFrame::put(const QImage& whole, QPoint at) {
  QWidget* widget = widget_;
  const QRect shown = widget != nullptr ? QRect(at, whole.size()).intersected(widget->rect()) : QRect();
  if (whole.format() != QImage::Format_RGB32 || whole.isNull() || shown.isEmpty() || !fits()) {
    return false;
  }
  // The rows and columns inside the widget, read where they lie.
  const QPoint from = shown.topLeft() - at;
  const QImage frame = shown.size() == whole.size()
                           ? whole
                           : QImage(whole.constScanLine(from.y()) + qsizetype(from.x()) * 4, shown.width(),
                                    shown.height(), whole.bytesPerLine(), whole.format());
  xcb_connection_t* connection = connection_;
  const QPoint place = widget->mapTo(widget->window(), shown.topLeft());
  if (frame.sizeInBytes() >= kSharedFromBytes && shared_.put(connection, window_, gc_, frame, place)) {
    flushWithTheEventLoop(connection, widget);
    return true;
  }
  // 4-byte units; a picture too large for one request takes the usual way.
  if (frame.sizeInBytes() + 64 > qsizetype(xcb_get_maximum_request_length(connection)) * 4) {
    return false;
  }
  // The request carries whole rows as they lie in memory: a frame cut from a wider picture
  // is copied first.
  const QImage rows = frame.bytesPerLine() == frame.width() * 4 ? frame : frame.copy();
  xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, gc_, static_cast<std::uint16_t>(rows.width()),
                static_cast<std::uint16_t>(rows.height()), static_cast<std::int16_t>(place.x()),
                static_cast<std::int16_t>(place.y()), 0, kDepth,
                static_cast<std::uint32_t>(rows.sizeInBytes()), rows.constBits());
  flushWithTheEventLoop(connection, widget);
  return true;
}

std::chrono::nanoseconds DirectFrame::refreshPeriod() {
  return batch().period;
}

bool DirectFrame::due() {
  const Batch& b = batch();
  return b.pending || std::chrono::steady_clock::now() - b.started >= b.period;
}

bool DirectFrame::due(std::optional<std::chrono::steady_clock::time_point>& heldSince) {
  const Batch& b = batch();
  const auto now = std::chrono::steady_clock::now();
  if (b.pending || now - b.started >= b.period || (heldSince && now - *heldSince >= b.period)) {
    heldSince.reset();
    return true;
  }
  if (!heldSince) {
    heldSince = now;
  }
  return false;
}
