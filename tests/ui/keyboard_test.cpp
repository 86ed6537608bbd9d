// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's keys: each does what a click on its control does from the same state, and
// nothing where that click could not happen; none acts while the start-position editor has the
// keyboard.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <string>

#include "tests/support/window_fixture.h"
#include "widgets/bitmap_slider.h"
#include "widgets/gradient_progress.h"
#include "widgets/integer_edit.h"
#include "widgets/picture_image.h"
#include "widgets/skin_label.h"
#include "widgets/starfield.h"

namespace {

constexpr qint32 kLength = 10000;
constexpr qint32 kPlayedTo = 4000;

using State = PlayerState;

// A window on screen and active, brought into `state` through the handlers.
void enter(WindowFixture& f, State state) {
  f.w().show();
  f.w().activateWindow();
  QCoreApplication::processEvents();
  f.enter(state, 1, kLength, kPlayedTo);
}

// A key press and release as Qt delivers them: to the widget with the keyboard focus, else to
// the active window.
void key(WindowFixture& f, int k, Qt::KeyboardModifiers mods = Qt::NoModifier, bool autoRepeat = false) {
  QWidget* target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : &f.w();
  QKeyEvent press(QEvent::KeyPress, k, mods, QString(), autoRepeat);
  QCoreApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, k, mods, QString(), autoRepeat);
  QCoreApplication::sendEvent(target, &release);
}

// Everything a key or a click can change.
struct Look {
  QStringList commands;
  qsizetype dialogs;
  QStringList errors;
  bool play, playOn, pause, pauseOn, timer, sternActive, sternShown, logoShown;
  QString byteProg, progressCaption;
  int slider2;
  std::size_t levelWrites;
  QString volHint;
  bool operator==(const Look&) const = default;
};

Look lookOf(WindowFixture& f) {
  TMainFenster& w = f.w();
  return {f.backend->commands,   static_cast<qsizetype>(f.dialog->requests.size()),
          f.errors->messages,    shown(w.Play),
          shown(w.Play_on),      shown(w.Pause),
          shown(w.Pause_on),     w.Timer->isActive(),
          w.Stern->active(),     shown(w.Stern),
          shown(w.Tamblo),       w.ByteProg->caption(),
          w.Progress->caption(), w.Slider2->position(),
          f.wave->writes.size(), w.VolLev->hint()};
}

std::string describe(const Look& l) {
  return "commands [" + l.commands.join(QStringLiteral(", ")).toStdString() + "], dialogs " +
         std::to_string(l.dialogs) + ", pictures " + (l.play ? "Play " : "") + (l.playOn ? "Play_on " : "") +
         (l.pause ? "Pause " : "") + (l.pauseOn ? "Pause_on " : "") + ", timer " + (l.timer ? "on" : "off");
}

}  // namespace

// Each transport key from each state against a click on its control in a twin window: the same
// device commands, dialogs, pictures, timer, starfield and texts. Where the click cannot reach
// its control (disabled until a file is open) the key does nothing either.
TEST(Keyboard, EachKeyDoesWhatTheClickOnItsControlDoes) {
  struct Key {
    const char* name;
    int key;
    Qt::KeyboardModifiers mods;
    QPoint control;  // the middle of the control (window coordinates)
  };
  const Key keys[] = {
      {"Space (play pair)", Qt::Key_Space, Qt::NoModifier, {31, 52}},
      {"S (Stop)", Qt::Key_S, Qt::NoModifier, {117, 52}},
      {"Left (Zuruck)", Qt::Key_Left, Qt::NoModifier, {160, 52}},
      {"Right (Weiter)", Qt::Key_Right, Qt::NoModifier, {203, 52}},
      {"Ctrl+O (Open)", Qt::Key_O, Qt::ControlModifier, {246, 52}},
      // The keyboard's media keys (XF86AudioPlay, AudioStop, AudioPrev, AudioNext).
      {"Play key (play pair)", Qt::Key_MediaPlay, Qt::NoModifier, {31, 52}},
      {"Stop key (Stop)", Qt::Key_MediaStop, Qt::NoModifier, {117, 52}},
      {"Previous key (Zuruck)", Qt::Key_MediaPrevious, Qt::NoModifier, {160, 52}},
      {"Next key (Weiter)", Qt::Key_MediaNext, Qt::NoModifier, {203, 52}},
  };
  // Whether the key acts from the state: everything once a file is open, except a skip back
  // from the start of the media (stopped); at the start only the play pair (the dialog) and Open.
  const State states[] = {State::Start, State::Playing, State::Paused, State::Stopped};
  for (const Key& k : keys) {
    for (const State state : states) {
      const std::string where = std::string(k.name) + " from " + nameOf(state);
      const bool playPair = k.key == Qt::Key_Space || k.key == Qt::Key_MediaPlay;
      const bool back = k.key == Qt::Key_Left || k.key == Qt::Key_MediaPrevious;
      const bool acts =
          (state != State::Start || playPair || k.key == Qt::Key_O) && !(state == State::Stopped && back);
      // One window at a time: a window's fixture owns the application's error box.
      Look before;
      Look afterKey;
      {
        WindowFixture byKey;
        enter(byKey, state);
        byKey.dialog->answers.push_back(OpenDialogChoice{QStringLiteral("/m/neu.mp3"), 1});
        before = lookOf(byKey);
        key(byKey, k.key, k.mods);
        afterKey = lookOf(byKey);
      }
      Look afterClick;
      {
        WindowFixture byClick;
        enter(byClick, state);
        byClick.dialog->answers.push_back(OpenDialogChoice{QStringLiteral("/m/neu.mp3"), 1});
        byClick.click(k.control);
        afterClick = lookOf(byClick);
      }
      EXPECT_EQ(afterKey, afterClick)
          << where << "\n key:   " << describe(afterKey) << "\n click: " << describe(afterClick);
      EXPECT_EQ(afterKey != before, acts) << where << ": " << describe(afterKey);
      EXPECT_TRUE(afterKey.errors.isEmpty()) << where;
    }
  }
}

// A few states spelled out, so the comparison above cannot pass with both sides wrong.
TEST(Keyboard, TransportKeysSpelledOut) {
  struct Case {
    State from;
    int key;
    QStringList commands;
    bool playShown, pauseShown, timer;
  };
  const Case cases[] = {
      {State::Playing, Qt::Key_Space, {"pause"}, false, false, false},
      {State::Paused, Qt::Key_Space, {"play"}, false, true, true},
      {State::Stopped, Qt::Key_Space, {"play"}, false, true, true},
      {State::Playing, Qt::Key_S, {"stop", "seek 0"}, true, true, false},
      {State::Start, Qt::Key_S, {}, true, true, false},
      {State::Playing, Qt::Key_Left, {"seek 3900"}, false, false, false},
      {State::Playing, Qt::Key_Right, {"seek 4100"}, false, false, false},
      {State::Start, Qt::Key_Left, {}, true, true, false},
      // The pause key pauses what plays and nothing else: it neither resumes nor starts.
      {State::Playing, Qt::Key_MediaPause, {"pause"}, false, false, false},
      {State::Paused, Qt::Key_MediaPause, {}, false, false, false},
      {State::Stopped, Qt::Key_MediaPause, {}, true, true, false},
      {State::Paused, Qt::Key_MediaPlay, {"play"}, false, true, true},
      {State::Playing, Qt::Key_MediaTogglePlayPause, {"pause"}, false, false, false},
      {State::Playing, Qt::Key_MediaStop, {"stop", "seek 0"}, true, true, false},
      {State::Playing, Qt::Key_MediaNext, {"seek 4100"}, false, false, false},
      {State::Start, Qt::Key_MediaPrevious, {}, true, true, false},
  };
  for (const Case& c : cases) {
    WindowFixture f;
    enter(f, c.from);
    key(f, c.key);
    const std::string where = std::string(nameOf(c.from)) + ", key " + std::to_string(c.key);
    EXPECT_EQ(f.backend->commands, c.commands) << where;
    EXPECT_EQ(shown(f.w().Play), c.playShown) << where;
    EXPECT_EQ(shown(f.w().Pause), c.pauseShown) << where;
    EXPECT_EQ(f.w().Timer->isActive(), c.timer) << where;
  }
}

// Up and Down move the volume slider by 8 within 0 … 127 and set the level as a drag does, but
// only while the slider is shown: hidden, it cannot be dragged and the level stays untouched.
TEST(Keyboard, UpAndDownMoveTheShownVolumeSliderByEight) {
  struct Case {
    const char* what;
    bool sliderShown;
    int from;
    int key;
    int to;
    bool written;
    int percent;
  };
  const Case cases[] = {
      {"Up", true, 64, Qt::Key_Up, 72, true, 57},
      {"Down", true, 64, Qt::Key_Down, 56, true, 44},
      {"Up near the top", true, 124, Qt::Key_Up, 127, true, 100},
      {"Up at the top", true, 127, Qt::Key_Up, 127, true, 100},
      {"Down near the bottom", true, 5, Qt::Key_Down, 0, true, 0},
      {"Up while hidden", false, 64, Qt::Key_Up, 64, false, 0},
      {"Down while hidden", false, 64, Qt::Key_Down, 64, false, 0},
  };
  for (const Case& c : cases) {
    WindowFixture f;
    enter(f, State::Playing);
    TMainFenster& w = f.w();
    if (c.sliderShown) {
      w.SwitchVolClick();
    }
    w.Slider2->setPosition(c.from);
    f.wave->writes.clear();
    key(f, c.key);
    EXPECT_EQ(w.Slider2->position(), c.to) << c.what;
    if (c.written) {
      ASSERT_EQ(f.wave->writes.size(), 1u) << c.what;
      // Both channels get position × 512 (the volume's law, as Slider2Changed writes it).
      const quint32 channel = static_cast<quint32>(c.to) * 512u;
      EXPECT_EQ(f.wave->writes[0].level, channel | (channel << 16)) << c.what;
      EXPECT_EQ(w.VolLev->hint(),
                QStringLiteral("Volume: %1% / Progress: %2%").arg(c.percent).arg(w.ProgressPercent()))
          << c.what;
    } else {
      EXPECT_TRUE(f.wave->writes.empty()) << c.what;
    }
  }
}

// Held keys: the skip and volume keys step on with every repetition, Space, S and Ctrl+O act
// on the first press only. Modifiers other than Shift make a different key.
TEST(Keyboard, RepeatsAndModifiers) {
  struct Case {
    const char* what;
    State from;
    int key;
    Qt::KeyboardModifiers mods;
    QStringList commands;  // after a press and two repetitions
    qsizetype dialogs;
  };
  const Case cases[] = {
      {"Left held", State::Playing, Qt::Key_Left, Qt::NoModifier, {"seek 3900", "seek 3800", "seek 3700"}, 0},
      {"Right held",
       State::Playing,
       Qt::Key_Right,
       Qt::NoModifier,
       {"seek 4100", "seek 4200", "seek 4300"},
       0},
      {"Space held", State::Playing, Qt::Key_Space, Qt::NoModifier, {"pause"}, 0},
      {"S held", State::Playing, Qt::Key_S, Qt::NoModifier, {"stop", "seek 0"}, 0},
      {"Ctrl+O held", State::Playing, Qt::Key_O, Qt::ControlModifier, {}, 1},
      {"Shift+S", State::Playing, Qt::Key_S, Qt::ShiftModifier, {"stop", "seek 0"}, 0},
      {"Ctrl+S", State::Playing, Qt::Key_S, Qt::ControlModifier, {}, 0},
      {"Alt+Space", State::Playing, Qt::Key_Space, Qt::AltModifier, {}, 0},
      {"O alone", State::Playing, Qt::Key_O, Qt::NoModifier, {}, 0},
      {"Ctrl+Left", State::Playing, Qt::Key_Left, Qt::ControlModifier, {}, 0},
      {"Play key held", State::Playing, Qt::Key_MediaPlay, Qt::NoModifier, {"pause"}, 0},
      {"Next key held",
       State::Playing,
       Qt::Key_MediaNext,
       Qt::NoModifier,
       {"seek 4100", "seek 4200", "seek 4300"},
       0},
      // A media key means the same with a modifier held (a keyboard may send it with Fn or Shift).
      {"Ctrl+Stop key", State::Playing, Qt::Key_MediaStop, Qt::ControlModifier, {"stop", "seek 0"}, 0},
  };
  for (const Case& c : cases) {
    WindowFixture f;
    enter(f, c.from);
    key(f, c.key, c.mods);
    key(f, c.key, c.mods, true);
    key(f, c.key, c.mods, true);
    EXPECT_EQ(f.backend->commands, c.commands) << c.what;
    EXPECT_EQ(static_cast<qsizetype>(f.dialog->requests.size()), c.dialogs) << c.what;
  }
}

// With the start-position editor focused, every key is the editor's: digits go into it, and
// what it leaves alone (arrows, Ctrl+O, Ctrl+Q) passes up to the window without acting there.
TEST(Keyboard, NothingActsWhileTheStartEditorHasTheFocus) {
  WindowFixture f;
  enter(f, State::Playing);
  TMainFenster& w = f.w();
  w.SwitchVolClick();
  f.run([&] { w.DotClick(); });  // opens the editor (and pauses)
  w.StartEdit->setFocus(Qt::MouseFocusReason);
  ASSERT_TRUE(w.StartEdit->hasFocus());
  f.backend->commands.clear();
  const Look before = lookOf(f);
  const struct {
    int key;
    Qt::KeyboardModifiers mods;
  } keys[] = {{Qt::Key_Space, Qt::NoModifier},  {Qt::Key_S, Qt::NoModifier},
              {Qt::Key_Left, Qt::NoModifier},   {Qt::Key_Right, Qt::NoModifier},
              {Qt::Key_Up, Qt::NoModifier},     {Qt::Key_Down, Qt::NoModifier},
              {Qt::Key_O, Qt::ControlModifier}, {Qt::Key_Q, Qt::ControlModifier}};
  for (const auto& k : keys) {
    key(f, k.key, k.mods);
    // Sent to the window itself as well, as a key that the editor passes on arrives there.
    QKeyEvent press(QEvent::KeyPress, k.key, k.mods);
    QCoreApplication::sendEvent(&w, &press);
  }
  EXPECT_EQ(lookOf(f), before) << describe(lookOf(f));
  EXPECT_TRUE(w.isVisible());
  // Once the editor is closed again (Pause_on resumes and commits it) the keys are the window's:
  // the hidden box has given the focus back.
  f.run([&] { w.Pause_onClick(); });
  ASSERT_FALSE(w.StartEdit->hasFocus());
  f.backend->commands.clear();
  key(f, Qt::Key_Space);
  EXPECT_EQ(f.backend->commands, QStringList{"pause"});
}

// Ctrl+Q closes as the close label does: the device closed, the window gone, the program ends.
TEST(Keyboard, CtrlQClosesLikeTheCloseLabel) {
  WindowFixture f;
  enter(f, State::Playing);
  int quits = 0;
  f.w().quitApplication = [&quits] { ++quits; };
  key(f, Qt::Key_Q, Qt::ControlModifier);
  EXPECT_EQ(f.backend->commands, QStringList{"close"});
  EXPECT_FALSE(f.w().isVisible());
  EXPECT_EQ(quits, 1);
}
