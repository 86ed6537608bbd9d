// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QImage>
#include <future>
#include <vector>

// Every picture of both windows, loaded once from the embedded resources (":/skin/<file>").
// The window classes receive a Skin and hand each control its pictures; no control reaches
// for a resource itself.
//
// Sizes below are logical pixels. On a scaled screen the pictures hold more device pixels and
// carry the screen's device pixel ratio, so controls lay them out by their logical size
// (logicalSizeOf) and paint them at the screen's resolution.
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
  // for: 16, 22, 24, 32 and 48; and the same sizes drawn twice as fine for scaled screens.
  std::vector<QImage> icons;
  std::vector<QImage> icons2x;

  // Loads every picture for screens of the given device pixel ratio: up to 1 the 1x set, at 2
  // the painter's 2x set as it is, at any other ratio the 2x set resampled to that ratio
  // (keyedResample). A picture that is missing stays a null image and its control draws nothing.
  static Skin load(qreal devicePixelRatio);
  // The same for the application's screens (their highest ratio); 1 without an application.
  static Skin load();
  // The 1x pictures, loaded on a thread of their own. Nothing of this needs the application
  // object, so the start-up begins it before that and the loading (the 1x set read in place,
  // the 2x icons decoded) overlaps the connection to the display.
  static std::future<Skin> loadEarly();
  // The pictures for the application's screens: the early set where their ratio is 1, else a
  // load for their ratio once the early one has ended.
  static Skin forScreens(std::future<Skin> early);

  // The program icon with a picture of its own for every size it was drawn at, so a tray or task
  // bar that asks for one of them shows it pixel for pixel; null without pictures.
  QIcon programIcon() const;
};

// `image` smoothly resampled to `ratio` / (its own device pixel ratio) of its size, keeping the
// colour key exact: a result pixel is pure red where the source pixel under its centre is (a
// centre on a border counts for the pixel before it), and
// otherwise takes its colour from the picture's other pixels alone, so no edge is tinted by the
// red beside it. Any colour that would come out as pure red is nudged to (254, 0, 0). The result
// carries `ratio` as its device pixel ratio.
QImage keyedResample(const QImage& image, qreal ratio);
