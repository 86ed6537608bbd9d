// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/support/screen_probe.h"

#include <xcb/xcb.h>

#include <QDeadlineTimer>
#include <QThread>
#include <cstdlib>

// Reads pixels of an X screen over an xcb connection of its own. The constructor leaves root_ at 0
// when connecting fails or the screen is shallower than 24 bits; pixel() then answers nothing, and
// waitFor() keeps asking until its bound passes.
ScreenProbe::ScreenProbe(const QString& display) {
  connection_ = xcb_connect(display.toLocal8Bit().constData(), nullptr);
  if (xcb_connection_has_error(connection_) != 0) {
    return;
  }
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
  if (screen != nullptr && screen->root_depth >= 24) {
    root_ = screen->root;
  }
}

ScreenProbe::~ScreenProbe() {
  // xcb_connect never returns null, and even a failed connection has to be released this way.
  xcb_disconnect(connection_);
}

std::optional<QRgb> ScreenProbe::pixel(QPoint point) const {
  if (!connected()) {
    return std::nullopt;
  }
  const xcb_get_image_cookie_t cookie =
      xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, static_cast<int16_t>(point.x()),
                    static_cast<int16_t>(point.y()), 1, 1, ~0U);
  xcb_get_image_reply_t* reply = xcb_get_image_reply(connection_, cookie, nullptr);
  if (reply == nullptr) {
    return std::nullopt;
  }
  std::optional<QRgb> colour;
  // A 24-bit screen stores a pixel in 32 bits, blue in the lowest byte.
  if (xcb_get_image_data_length(reply) >= 4) {
    const uint8_t* data = xcb_get_image_data(reply);
    // qRgb() sets the alpha byte to 0xFF; the mask drops it, so white reads 0xFFFFFF, not
    // 0xFFFFFFFF.
    colour = qRgb(data[2], data[1], data[0]) & 0xFFFFFF;
  }
  std::free(reply);
  return colour;
}

bool ScreenProbe::waitFor(QPoint point, const std::function<bool(QRgb)>& shows, int boundMs) const {
  const QDeadlineTimer deadline(boundMs);
  while (!deadline.hasExpired()) {
    const std::optional<QRgb> colour = pixel(point);
    // A pixel that could not be read counts as not shown yet.
    if (colour && shows(*colour)) {
      return true;
    }
    QThread::usleep(1000);
  }
  return false;
}
