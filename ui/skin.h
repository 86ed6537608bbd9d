// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QImage>
#include <vector>

// Every picture of both windows, loaded once from the embedded resources (":/skin/<file>").
// The window classes receive a Skin and hand each control its pictures; no control reaches
// for a resource itself.
struct Skin {
  QImage background;  // HintergrImg, 441 x 144

  // The nine picture buttons: default picture and hover picture (PicEnter), 43 x 40 each.
  QImage play, playHover;
  QImage playOn, playOnHover;
  QImage pause, pauseHover;
  QImage pauseOn, pauseOnHover;
  QImage stop, stopHover;
  QImage back, backHover;        // Zuruck
  QImage forward, forwardHover;  // Weiter
  QImage open, openHover;
  QImage minimize, minimizeHover;

  QImage switchRaised, switchPressed;   // SwitchLevel and SwitchVol, 63 x 22
  QImage dot, dotPressed;               // Dot, 39 x 39
  QImage captionPlate;                  // VolLev, 142 x 20
  QImage scale;                         // Leiste, 407 x 34
  QImage volumeTrack, volumeThumb;      // Slider2: 597 x 41, 32 x 18
  QImage positionTrack, positionThumb;  // Slider1: 407 x 41, 48 x 34
  QImage emblem;                        // Tamblo of both windows, 235 x 164
  // The program icon (window, task bar and tray), one picture per size trays and task bars ask
  // for: 16, 22, 24, 32 and 48.
  std::vector<QImage> icons;

  // Loads every picture. A picture that is missing stays a null image and its control draws nothing.
  static Skin load();

  // The program icon with a picture of its own for every size it was drawn at, so a tray or task
  // bar that asks for one of them shows it pixel for pixel; null without pictures.
  QIcon programIcon() const;
};
