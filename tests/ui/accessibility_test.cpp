// SPDX-License-Identifier: GPL-3.0-or-later
// What assistive tools find in the main window through Qt's accessibility: names, roles,
// states, press actions that run the click handlers, and the values of the sliders and the bar.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QCoreApplication>
#include <string>

#include "tests/support/window_fixture.h"
#include "widgets/bitmap_slider.h"
#include "widgets/gradient_progress.h"
#include "widgets/hot_link.h"
#include "widgets/integer_edit.h"
#include "widgets/picture_image.h"
#include "widgets/skin_label.h"

namespace {

constexpr qint32 kLength = 10000;
constexpr qint32 kPlayedTo = 4000;

using State = PlayerState;

// A window on screen, brought into `state` through the handlers.
void enter(WindowFixture& f, State state) {
  f.w().show();
  QCoreApplication::processEvents();
  f.enter(state, 1, kLength, kPlayedTo);
}

QAccessibleInterface* accessibleOf(QWidget* w) {
  return QAccessible::queryAccessibleInterface(w);
}

// The press action as a tool runs it; the handler runs as an event of its own.
void press(QWidget* w) {
  accessibleOf(w)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  QCoreApplication::sendPostedEvents();
}

// The window's accessible children that are not invisible and carry `name`.
QList<QAccessibleInterface*> exposed(QWidget* window, const QString& name) {
  QList<QAccessibleInterface*> found;
  QAccessibleInterface* root = accessibleOf(window);
  for (int i = 0; i < root->childCount(); ++i) {
    QAccessibleInterface* child = root->child(i);
    if (child->text(QAccessible::Name) == name && !child->state().invisible) {
      found << child;
    }
  }
  return found;
}

}  // namespace

// Every control's name and role, and whether it is disabled or hidden from view, in the start
// state: the covered pictures of the pairs are invisible, the playback controls disabled.
TEST(Accessibility, NamesRolesAndStatesOfTheControls) {
  WindowFixture f;
  enter(f, State::Start);
  TMainFenster& w = f.w();
  struct Case {
    QWidget* control;
    const char* name;
    QAccessible::Role role;
    bool press;
    bool disabled;
    bool invisible;
  };
  const Case cases[] = {
      {w.Play, "Wiedergabe", QAccessible::Button, true, false, false},
      {w.Play_on, "Wiedergabe", QAccessible::Button, true, false, true},
      {w.Pause, "Pause", QAccessible::Button, true, true, false},
      {w.Pause_on, "Pause", QAccessible::Button, true, true, true},
      {w.Stop, "Stopp", QAccessible::Button, true, true, false},
      {w.Zuruck, "Zurück", QAccessible::Button, true, true, false},
      {w.Weiter, "Vor", QAccessible::Button, true, true, false},
      {w.Open, "Öffnen", QAccessible::Button, true, false, false},
      {w.minimizeBtn, "Minimieren", QAccessible::Button, true, false, false},
      {w.CloseBtn, "Schließen", QAccessible::Button, true, false, false},
      {w.SwitchLevel, "Positionsregler", QAccessible::Button, true, false, false},
      {w.SwitchVol, "Lautstärkeregler", QAccessible::Button, true, false, false},
      {w.Dot, "Startposition bearbeiten", QAccessible::Button, true, true, false},
      {w.Slider1, "Position", QAccessible::Slider, false, true, true},
      {w.Slider2, "Lautstärke", QAccessible::Slider, false, false, true},
      {w.Progress, "Fortschritt", QAccessible::ProgressBar, false, false, false},
      {w.StartEdit, "Startposition", QAccessible::EditableText, false, false, true},
      {w.Quorvi, "Quorvi", QAccessible::Link, true, false, false},
      {w.ByteProg, "Abspielposition in Millisekunden", QAccessible::StaticText, false, true, false},
      {w.optBtn, "Optionen", QAccessible::StaticText, false, false, false},
      {w.VolLev, "Lautstärke und Fortschritt", QAccessible::Graphic, false, true, false},
  };
  for (const Case& c : cases) {
    QAccessibleInterface* a = accessibleOf(c.control);
    ASSERT_NE(a, nullptr) << c.name;
    EXPECT_EQ(a->text(QAccessible::Name), QString::fromUtf8(c.name)) << c.name;
    EXPECT_EQ(a->role(), c.role) << c.name;
    const QStringList actions =
        a->actionInterface() != nullptr ? a->actionInterface()->actionNames() : QStringList{};
    EXPECT_EQ(actions.contains(QAccessibleActionInterface::pressAction()), c.press) << c.name;
    EXPECT_EQ(a->state().disabled, c.disabled) << c.name;
    EXPECT_EQ(a->state().invisible, c.invisible) << c.name;
  }
  // The hot link's value is its address; the labels say their captions.
  w.Quorvi->setUrl(QStringLiteral("https://example.net/quorvi"));
  EXPECT_EQ(accessibleOf(w.Quorvi)->text(QAccessible::Value), w.Quorvi->url());
  EXPECT_EQ(accessibleOf(w.ByteProg)->text(QAccessible::Value), QStringLiteral("0"));
}

// In every state one "Wiedergabe" and one "Pause" button are exposed, heard as switched on
// while their lit picture shows; pressing them does what a click on the visible picture does.
TEST(Accessibility, EachPairIsOneButtonThatActsAsTheVisiblePicture) {
  struct Case {
    State state;
    const char* name;
    QPoint pair;
    bool on;
  };
  const Case cases[] = {
      {State::Start, "Wiedergabe", {31, 52}, false},   {State::Start, "Pause", {74, 52}, false},
      {State::Playing, "Wiedergabe", {31, 52}, true},  {State::Playing, "Pause", {74, 52}, false},
      {State::Paused, "Wiedergabe", {31, 52}, true},   {State::Paused, "Pause", {74, 52}, true},
      {State::Stopped, "Wiedergabe", {31, 52}, false}, {State::Stopped, "Pause", {74, 52}, false},
  };
  for (const Case& c : cases) {
    const std::string where = std::string(c.name) + " while " + nameOf(c.state);
    // One window at a time: a window's fixture owns the application's error box.
    struct After {
      QStringList commands;
      std::size_t dialogs;
      bool timer, play, pause;
      bool operator==(const After&) const = default;
    };
    After byTool;
    {
      WindowFixture f;
      enter(f, c.state);
      const QList<QAccessibleInterface*> found = exposed(&f.w(), QString::fromUtf8(c.name));
      ASSERT_EQ(found.size(), 1) << where;
      EXPECT_TRUE(found[0]->state().checkable) << where;
      EXPECT_EQ(found[0]->state().checked, c.on) << where;
      found[0]->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
      QCoreApplication::sendPostedEvents();
      byTool = {f.backend->commands, f.dialog->requests.size(), f.w().Timer->isActive(), shown(f.w().Play),
                shown(f.w().Pause)};
    }
    After byClick;
    {
      WindowFixture f;
      enter(f, c.state);
      f.click(c.pair);
      byClick = {f.backend->commands, f.dialog->requests.size(), f.w().Timer->isActive(), shown(f.w().Play),
                 shown(f.w().Pause)};
    }
    EXPECT_TRUE(byTool == byClick) << where << ": by tool [" << byTool.commands.join(',').toStdString()
                                   << "], by click [" << byClick.commands.join(',').toStdString() << "]";
  }
}

// The press action of each button runs its click handler; on a disabled control it does
// nothing, as a click cannot reach it.
TEST(Accessibility, PressActionsRunTheClickHandlers) {
  struct Case {
    const char* what;
    State state;
    QWidget* (*control)(TMainFenster&);
    QStringList commands;
    std::size_t dialogs;
  };
  const Case cases[] = {
      {"Stopp while playing",
       State::Playing,
       [](TMainFenster& w) -> QWidget* { return w.Stop; },
       {"stop", "seek 0"},
       0},
      {"Zurück while playing",
       State::Playing,
       [](TMainFenster& w) -> QWidget* { return w.Zuruck; },
       {"seek 3900"},
       0},
      {"Vor while playing",
       State::Playing,
       [](TMainFenster& w) -> QWidget* { return w.Weiter; },
       {"seek 4100"},
       0},
      {"Öffnen", State::Start, [](TMainFenster& w) -> QWidget* { return w.Open; }, {}, 1},
      {"Wiedergabe at the start", State::Start, [](TMainFenster& w) -> QWidget* { return w.Play; }, {}, 1},
      {"Stopp at the start (disabled)",
       State::Start,
       [](TMainFenster& w) -> QWidget* { return w.Stop; },
       {},
       0},
      {"Zurück at the start (disabled)",
       State::Start,
       [](TMainFenster& w) -> QWidget* { return w.Zuruck; },
       {},
       0},
      {"Pause while playing through its covered picture",
       State::Playing,
       [](TMainFenster& w) -> QWidget* { return w.Pause_on; },
       {},
       0},
  };
  for (const Case& c : cases) {
    WindowFixture f;
    enter(f, c.state);
    press(c.control(f.w()));
    EXPECT_EQ(f.backend->commands, c.commands) << c.what;
    EXPECT_EQ(f.dialog->requests.size(), c.dialogs) << c.what;
    EXPECT_TRUE(f.errors->messages.isEmpty()) << c.what;
  }

  // The switches show their panels and are heard as switched on then.
  WindowFixture f;
  enter(f, State::Playing);
  TMainFenster& w = f.w();
  press(w.SwitchVol);
  EXPECT_TRUE(shown(w.Slider2));
  EXPECT_TRUE(accessibleOf(w.SwitchVol)->state().checked);
  press(w.SwitchVol);
  EXPECT_FALSE(shown(w.Slider2));
  EXPECT_FALSE(accessibleOf(w.SwitchVol)->state().checked);
  // The hot link opens its address; the close label closes the window.
  w.Quorvi->setUrl(QStringLiteral("https://example.net/quorvi"));
  press(w.Quorvi);
  EXPECT_EQ(f.urls->opened, QStringList{w.Quorvi->url()});
  int quits = 0;
  w.quitApplication = [&quits] { ++quits; };
  press(w.CloseBtn);
  EXPECT_EQ(quits, 1);
  EXPECT_FALSE(w.isVisible());
}

// The sliders and the bar report their values; a tool moving a shown, enabled slider drags it
// (the window's handler runs), a hidden one stays where it is.
TEST(Accessibility, SlidersAndTheProgressBarHaveValues) {
  WindowFixture f;
  enter(f, State::Playing);
  TMainFenster& w = f.w();
  w.TimerTimer();  // the displays show the device's position
  QAccessibleValueInterface* position = accessibleOf(w.Slider1)->valueInterface();
  QAccessibleValueInterface* volume = accessibleOf(w.Slider2)->valueInterface();
  QAccessibleValueInterface* progress = accessibleOf(w.Progress)->valueInterface();
  ASSERT_NE(position, nullptr);
  ASSERT_NE(volume, nullptr);
  ASSERT_NE(progress, nullptr);
  EXPECT_EQ(position->currentValue().toInt(), kPlayedTo);
  EXPECT_EQ(position->maximumValue().toInt(), kLength);
  EXPECT_EQ(volume->currentValue().toInt(), 64);
  EXPECT_EQ(volume->maximumValue().toInt(), 127);
  EXPECT_EQ(progress->currentValue().toInt(), kPlayedTo);
  EXPECT_EQ(progress->maximumValue().toInt(), kLength);
  EXPECT_EQ(accessibleOf(w.Progress)->text(QAccessible::Value), w.Progress->caption());
  EXPECT_EQ(accessibleOf(w.ByteProg)->text(QAccessible::Description), QStringLiteral("Total: 10000"));

  // Hidden sliders do not move.
  volume->setCurrentValue(100);
  position->setCurrentValue(2000);
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(w.Slider2->position(), 64);
  EXPECT_TRUE(f.wave->writes.empty());
  EXPECT_TRUE(f.backend->commands.isEmpty());

  // Shown, they move as a drag moves them.
  w.SwitchVolClick();
  w.SwitchLevelClick();
  volume->setCurrentValue(100);
  position->setCurrentValue(2000);
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(w.Slider2->position(), 100);
  ASSERT_EQ(f.wave->writes.size(), 1u);
  EXPECT_EQ(f.wave->writes[0].level, (100u * 512u) | ((100u * 512u) << 16));
  EXPECT_EQ(w.Slider1->position(), 2000);
  EXPECT_EQ(f.backend->commands, (QStringList{"seek 2000", "play"}));
  EXPECT_EQ(w.ByteProg->caption(), QStringLiteral("2000"));
  // Nobody sets the progress bar.
  progress->setCurrentValue(1);
  EXPECT_EQ(w.Progress->position(), 2000);
}
