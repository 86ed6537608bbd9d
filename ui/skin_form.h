// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QPointer>
#include <QRegion>
#include <QWidget>
#include <optional>

#include "widgets/skin_control.h"

// A borderless window whose pure red pixels are see-through and click-through (its shape is
// the set of pixels it does not paint pure red), and which routes mouse input to its
// lightweight controls itself:
//   - a press goes to the topmost visible, enabled control that accepts the point; with none,
//     the window's own formMouse* hooks get it (disabled pictures let presses through);
//   - a left press captures: moves and the release go to the receiver wherever the pointer is;
//     right and middle presses do not, so the window sees moves and releases only over itself;
//   - hover notices (enter/leave) also reach disabled controls; hints show over the control
//     under the pointer when its showHint is on and its hint is not empty. The control under
//     the pointer is found again after every batch of input and whenever what lies under the
//     pointer changes without it moving: the window appears or the pointer re-enters where it
//     left, or a control is shown, hidden, moved or changes its picture. A control with a window
//     of its own counts: the pointer entering one ends the hover of the control before, also
//     when it came there in one move from that control.
// Controls with a window of their own (sliders, panels, edit boxes) get Qt's input directly;
// Qt hands a disabled one's presses on to this window.
class SkinForm : public QWidget {
  Q_OBJECT

 public:
  // A child with this property set to true always belongs to the shape, whatever it paints
  // (the video picture).
  static constexpr const char* kOpaqueToShape = "quorviOpaqueToShape";

  explicit SkinForm(QWidget* parent = nullptr);

  // The topmost lightweight control at `p` (window coordinates) that would take a press there;
  // with `forHover`, disabled controls count too.
  SkinControl* controlAt(const QPoint& p, bool forHover) const;

  // Whether the key colour is real transparency (natively on Wayland, where windows have no
  // shape): the window then has an alpha channel, paints its own ground transparent, its
  // pictures draw their pure red as alpha 0, and the shape becomes the input region only.
  bool keyAsAlpha() const { return keyAsAlpha_; }

  // The window's shape: every pixel it does not paint pure red.
  QRegion shapeRegion() const { return shape_; }
  // Recomputes the shape now (normally it follows visibility and picture changes by itself).
  void updateShape();
  // Limits what is shown of the window to `clip` within its shape (the close animation).
  void setVisibleClip(const QRegion& clip);
  // Shows the whole shape again.
  void clearVisibleClip();

  SkinControl* hoverControl() const { return hover_; }

  // The window's picture at `device` resolution (`ratio` device pixels per logical pixel)
  // reduced to `logical` pixels for the shape: a logical pixel is pure red when every device
  // pixel whose centre lies in it is, otherwise black. A picture already at the logical size
  // comes back unchanged.
  static QImage logicalKeyPixels(const QImage& device, QSize logical, qreal ratio);

 protected:
  // The window's own mouse events, for presses that no control takes.
  virtual void formMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers mods, int x, int y);
  virtual void formMouseMove(Qt::KeyboardModifiers mods, int x, int y);
  virtual void formMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers mods, int x, int y);
  // The compositor took over a press of the window's surface to move it (Wayland): it keeps the
  // pointer until the release, which never reaches the window, so the window's capture ends now.
  void endCaptureForSystemMove();

  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void childEvent(QChildEvent* event) override;

 private:
  QPoint clientPoint(const QMouseEvent* event) const;
  void press(QMouseEvent* event, bool doubleClick);
  void setHover(SkinControl* control);
  void updateHover(const QPoint& p);
  // Finds the control under the pointer's last known place again (no motion needed).
  void refreshHover();
  bool overOwnSurface(const QPoint& p) const;
  void scheduleShapeUpdate();
  void applyMask();

  bool keyAsAlpha_ = false;
  QRegion shape_;
  QRegion clip_;
  bool clipped_ = false;
  bool shapeUpdatePending_ = false;
  QPointer<SkinControl> hover_;
  // Where the pointer was last seen over the window, in screen coordinates; empty once it left.
  std::optional<QPoint> pointer_;
  // The receiver of the last left press, which keeps the mouse until the left button is up.
  QPointer<SkinControl> captureControl_;
  bool captureWindow_ = false;
  // The control a left press (not a double-click press) went to; its release there is a click.
  QPointer<SkinControl> clickCandidate_;
};
