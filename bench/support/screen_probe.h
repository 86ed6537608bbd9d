// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPoint>
#include <QRgb>
#include <QString>
#include <functional>
#include <optional>

struct xcb_connection_t;

// Reads single pixels of an X server's screen straight from the server (GetImage on the root
// window, which shows what every window has drawn there): cheap enough to ask every millisecond,
// and the same for every program watched.
class ScreenProbe {
 public:
  explicit ScreenProbe(const QString& display);
  ~ScreenProbe();
  ScreenProbe(const ScreenProbe&) = delete;
  ScreenProbe& operator=(const ScreenProbe&) = delete;

  bool connected() const { return root_ != 0; }
  // The pixel at `point` as 0xRRGGBB, or nothing when the server did not answer.
  std::optional<QRgb> pixel(QPoint point) const;
  // Asks for the pixel about every millisecond until `shows` holds for it or `boundMs` passes;
  // returns whether it did.
  bool waitFor(QPoint point, const std::function<bool(QRgb)>& shows, int boundMs) const;

 private:
  xcb_connection_t* connection_ = nullptr;
  quint32 root_ = 0;
};
