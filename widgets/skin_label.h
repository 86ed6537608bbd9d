// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QTimer>
#include <chrono>
#include <optional>

#include "widgets/cached_glyphs.h"
#include "widgets/colour_key.h"
#include "widgets/device_text.h"
#include "widgets/direct_frame.h"
#include "widgets/skin_control.h"

// The plain text label. With autoSize it takes the size of its text whenever the text or the
// font changes, from its polish on (Qt polishes it as its window is first shown; the font is
// measured then); right-aligned labels keep their right edge and grow to the left. With wordWrap
// the width stays and the height follows the wrapped text. A disabled label draws its text
// embossed (highlight one pixel right and down, shadow at its place), not in its font colour.
//
// A new caption that keeps the label's place and size (a counter's digits) is composed onto the
// stored strip of what lies beneath the label and sent straight to the window (DirectFrame),
// past Qt's repaint, where nothing covers the label, at most once per refresh of the screen;
// once the caption stops changing it is painted through Qt as well, so an expose shows it.
class SkinLabel : public SkinControl {
  Q_OBJECT

 public:
  explicit SkinLabel(QWidget* parent = nullptr);

  QString caption() const { return caption_; }
  void setCaption(const QString& text);
  void setTextColor(const QColor& color);
  QColor textColor() const { return color_; }
  void setRightAligned(bool on);
  void setAutoSize(bool on);
  void setWordWrap(bool on);
  // Draws the background in `color` when not transparent; labels of this program are transparent.
  void setTransparent(bool on);
  void setBackgroundColor(const QColor& color);
  // A label whose click is a command (the close label): assistive tools see a push button.
  void setActsAsButton(bool on) { actsAsButton_ = on; }
  bool actsAsButton() const { return actsAsButton_; }
  // The click of a left press and release over the label, from elsewhere than the mouse.
  void performClick();

  // The system colours of the embossed drawing.
  static constexpr QRgb kHighlight = 0xffffffu;  // clBtnHighlight
  static constexpr QRgb kShadow = 0xa0a0a0u;     // clBtnShadow

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  void routedMouseRelease(Qt::MouseButton button, const QPoint& local) override;
  void routedClick() override;

 Q_SIGNALS:
  void clicked();

 protected:
  void adjustToText();
  // Takes the size of a one-line text (right-aligned: keeping the right edge).
  void placeText(QSize textSize);

 private:
  // Looks up the font's face and measures it: a font engine that Qt sets up with fontconfig's
  // rules, too slow to do for each font set before the window is first shown.
  void settleFont();
  void drawCaption(QPainter& painter) const;
  // Draws the caption into `frame` from the cached glyphs; false where they cannot.
  bool drawCachedCaption(QImage& frame);
  bool putPastRepaint();
  // What Qt paints beneath the label: its parent's background and the siblings below it.
  QImage beneath() const;

  QString caption_;
  QColor color_ = Qt::black;
  QColor background_ = QColor::fromRgb(colour_key::kKey);
  bool rightAligned_ = false;
  bool autoSize_ = true;
  bool wordWrap_ = false;
  bool transparent_ = true;
  bool actsAsButton_ = false;
  bool fontSettled_ = false;
  BitmapFace bitmapFace_;  // set when the font's face has fixed-size strikes only
  // A bitmap face's glyphs, for a caption that changes many times a second.
  CachedGlyphs glyphs_;
  int lineHeight_ = 0;
  DirectFrame direct_{this};
  // The strip beneath the label, taken anew after every paint through Qt (something beneath
  // may have changed with it).
  QImage strip_;
  // The strip with the caption drawn on it, kept between puts so a put allocates nothing.
  QImage frame_;
  QTimer captionSettled_;
  QTimer captionOwed_;
  // Since when the caption put last has been held back for the screen's next refresh.
  std::optional<std::chrono::steady_clock::time_point> heldSince_;
};
