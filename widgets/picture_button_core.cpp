// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/picture_button_core.h"

// Holds the shown state and a click count, and turns pointer events into state requests. A change
// of state goes through request(), which refuses a state without a picture but still tells the
// handler. Clicks cycle through the two click pictures and back to the default.
bool PictureButtonCore::request(TPicState state) {
  const bool taken = pictureAvailable(state);
  if (taken) {
    state_ = state;
  }
  if (onRequest_) {
    onRequest_(state, taken);
  }
  return taken;
}

void PictureButtonCore::writeState(TPicState state) {
  if (state == TPicState::stDefault) {
    count_ = 0;
  }
  request(state);
}

void PictureButtonCore::applyClickCount() {
  if (count_ == 1 || count_ == 2) {
    const TPicState clicked = count_ == 1 ? TPicState::stClicked1 : TPicState::stClicked2;
    if (request(clicked)) {
      return;
    }
  }
  // Count 0 or 3, or a click picture that is missing: the cycle starts over.
  count_ = 0;
  request(TPicState::stDefault);
}

void PictureButtonCore::click() {
  ++count_;
  applyClickCount();
}

void PictureButtonCore::enter() {
  if (pointerOver_) {
    return;
  }
  request(TPicState::stEntered);
  pointerOver_ = true;
}

void PictureButtonCore::leave() {
  if (!pointerOver_) {
    return;
  }
  applyClickCount();
  pointerOver_ = false;
}

void PictureButtonCore::press() {
  request(TPicState::stDown);
}

void PictureButtonCore::release(bool overButton) {
  // A click is handled before its release, so a click state it took stays; otherwise the hover
  // picture would replace it at once.
  if (state_ == TPicState::stClicked1 || state_ == TPicState::stClicked2) {
    return;
  }
  if (overButton && request(TPicState::stEntered)) {
    return;
  }
  applyClickCount();
}
