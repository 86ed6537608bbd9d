// SPDX-License-Identifier: GPL-3.0-or-later
// The keys of the main window. Each key runs the handler that a click on its control runs, and
// only when that click could happen: the control is shown (as the upper picture where a pair
// lies on top of each other) and enabled. While the start-position editor has the focus every
// key is the editor's. A keyboard's media keys, when the desktop leaves them to the focused
// window, are the same keys: play as Space, pause as Space while playing, stop as S, previous
// and next as Left and Right.
#include <QKeyEvent>

#include "ui/main_window/main_fenster.h"
#include "widgets/bitmap_slider.h"
#include "widgets/integer_edit.h"
#include "widgets/skin_label.h"

namespace {

constexpr int kVolumeKeyStep = 8;

enum class KeyCommand { None, PlayPause, Pause, Back, Forward, Stop, VolumeUp, VolumeDown, Open, Close };

// Shift plays no part (an "S" is an "s"), nor does the keypad; Ctrl, Alt and Meta do.
KeyCommand commandOf(const QKeyEvent& event) {
  const Qt::KeyboardModifiers mods =
      event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  // Media keys mean the same with any modifier held.
  switch (event.key()) {
    case Qt::Key_MediaPlay:
    case Qt::Key_MediaTogglePlayPause:
      return KeyCommand::PlayPause;
    case Qt::Key_MediaPause:
      return KeyCommand::Pause;
    case Qt::Key_MediaStop:
      return KeyCommand::Stop;
    case Qt::Key_MediaPrevious:
      return KeyCommand::Back;
    case Qt::Key_MediaNext:
      return KeyCommand::Forward;
    default:
      break;
  }
  if (mods == Qt::ControlModifier) {
    switch (event.key()) {
      case Qt::Key_O:
        return KeyCommand::Open;
      case Qt::Key_Q:
        return KeyCommand::Close;
      default:
        return KeyCommand::None;
    }
  }
  if (mods != Qt::NoModifier) {
    return KeyCommand::None;
  }
  switch (event.key()) {
    case Qt::Key_Space:
      return KeyCommand::PlayPause;
    case Qt::Key_Left:
      return KeyCommand::Back;
    case Qt::Key_Right:
      return KeyCommand::Forward;
    case Qt::Key_S:
      return KeyCommand::Stop;
    case Qt::Key_Up:
      return KeyCommand::VolumeUp;
    case Qt::Key_Down:
      return KeyCommand::VolumeDown;
    default:
      return KeyCommand::None;
  }
}

// Held down, the skip and volume keys go on stepping; a held Space must not toggle between
// pause and play, nor a held Ctrl+O open dialog after dialog.
bool repeats(KeyCommand command) {
  return command == KeyCommand::Back || command == KeyCommand::Forward || command == KeyCommand::VolumeUp ||
         command == KeyCommand::VolumeDown;
}

// Whether a click could reach the control: shown and enabled. The stored visibility flag
// counts, as in the handlers; the window has the keyboard, so it is on screen.
bool clickable(const QWidget* control) {
  return TMainFenster::Shown(control) && control->isEnabled();
}

}  // namespace

void TMainFenster::keyPressEvent(QKeyEvent* event) {
  const KeyCommand command = commandOf(*event);
  if (command == KeyCommand::None || (StartEdit != nullptr && StartEdit->hasFocus())) {
    SkinForm::keyPressEvent(event);
    return;
  }
  event->accept();
  if (event->isAutoRepeat() && !repeats(command)) {
    return;
  }
  switch (command) {
    case KeyCommand::PlayPause:
      // The click on whichever picture of the play pair the user sees.
      if (clickable(Play) || clickable(Play_on)) {
        PlayPause();
      }
      break;
    case KeyCommand::Pause:
      // Space while playing (the lit Play_on above, Pause shown): it pauses; a pause key never
      // resumes nor starts.
      if (clickable(Play_on) && clickable(Pause)) {
        PauseCommand();
      }
      break;
    case KeyCommand::Back:
      if (clickable(Zuruck)) {
        ZuruckMouseDown(Qt::LeftButton, Qt::NoModifier, Zuruck->width() / 2, Zuruck->height() / 2);
      }
      break;
    case KeyCommand::Forward:
      if (clickable(Weiter)) {
        WeiterMouseDown(Qt::LeftButton, Qt::NoModifier, Weiter->width() / 2, Weiter->height() / 2);
      }
      break;
    case KeyCommand::Stop:
      if (clickable(Stop)) {
        StopCommand();
      }
      break;
    case KeyCommand::VolumeUp:
    case KeyCommand::VolumeDown:
      // Only while the volume slider is shown, as a drag needs it to be; the slider keeps
      // the position within its range.
      if (clickable(Slider2)) {
        const int step = command == KeyCommand::VolumeUp ? kVolumeKeyStep : -kVolumeKeyStep;
        SetVolumeCommand(Slider2->position() + step);
      }
      break;
    case KeyCommand::Open:
      if (clickable(Open)) {
        OpenClick();
      }
      break;
    case KeyCommand::Close:
      if (clickable(CloseBtn)) {
        CloseBtnClick();
      }
      break;
    case KeyCommand::None:
      break;
  }
}
