// SPDX-License-Identifier: GPL-3.0-or-later
#include <QImage>
#include <QPainter>

#include <vector>

#include <gtest/gtest.h>

#include "widgets/picture_button.h"
#include "widgets/picture_button_core.h"

namespace {

using S = TPicState;

// What happens to the button, in the order the window's routing delivers it.
enum class Ev {
  Enter,
  Leave,
  Press,           // any button pressed over the button
  ReleaseOver,     // any button released with the pointer inside the button
  ReleaseOutside,  // released after the pointer left the button's rectangle while held
  Click,           // a whole left click: press, click, release over the button
  WriteDefault,    // the program writes stDefault
};

// The expected state is the one after the event, and it depends on the steps before it because a
// case runs on a single core.
struct Step {
  Ev event;
  TPicState expected;
};

// Names the optional pictures a case has. The default picture is missing here because the test
// makes it available in every case.
struct PictureSet {
  bool enter = false;
  bool clicked1 = false;
  bool clicked2 = false;
  bool down = false;
};

struct CycleCase {
  const char* name;
  PictureSet pictures;
  std::vector<Step> steps;
};

void feed(PictureButtonCore& core, Ev event) {
  switch (event) {
    case Ev::Enter:
      core.enter();
      break;
    case Ev::Leave:
      core.leave();
      break;
    case Ev::Press:
      core.press();
      break;
    case Ev::ReleaseOver:
      core.release(true);
      break;
    case Ev::ReleaseOutside:
      core.release(false);
      break;
    // A whole click keeps the order press, click, release. The release comes last and must not
    // replace the state that the click chose, whereas a press and release without a click returns
    // to the hover picture if there is one.
    case Ev::Click:
      core.press();
      core.click();
      core.release(true);
      break;
    case Ev::WriteDefault:
      core.writeState(S::stDefault);
      break;
  }
}

// With all pictures the click count and the pointer both have a say. After one click a press and
// release shows stEntered, but leaving brings back stClicked1, since the count is still 1. The
// third click starts the cycle again: stEntered while the pointer is over the button, stDefault
// once it leaves.
TEST(PictureButtonCore, StateCycleFollowsThePicturesThatExist) {
  const PictureSet hoverOnly{.enter = true};
  const PictureSet toggle{.clicked1 = true};
  const PictureSet all{.enter = true, .clicked1 = true, .clicked2 = true, .down = true};
  // Lets the last case tell the two kinds of release apart. Released outside, the button goes to
  // stDefault at once, although no leave event has been fed.
  const PictureSet hoverAndDown{.enter = true, .down = true};
  const std::vector<CycleCase> cases = {
      {"hover picture only: shown under the pointer, a click keeps it",
       hoverOnly,
       {{Ev::Enter, S::stEntered},
        {Ev::Click, S::stEntered},
        {Ev::Click, S::stEntered},
        {Ev::Leave, S::stDefault},
        {Ev::Enter, S::stEntered}}},
      {"hover picture only: a right click keeps the hover picture",
       hoverOnly,
       {{Ev::Enter, S::stEntered}, {Ev::Press, S::stEntered}, {Ev::ReleaseOver, S::stEntered}}},
      {"toggle: hovering changes nothing, odd clicks show the first click picture",
       toggle,
       {{Ev::Enter, S::stDefault},
        {Ev::Click, S::stClicked1},
        {Ev::Leave, S::stClicked1},
        {Ev::Enter, S::stClicked1},
        {Ev::Click, S::stDefault},
        {Ev::Click, S::stClicked1},
        {Ev::Click, S::stDefault}}},
      {"toggle: after the program writes stDefault the next click shows the click picture",
       toggle,
       {{Ev::Enter, S::stDefault},
        {Ev::Click, S::stClicked1},
        {Ev::WriteDefault, S::stDefault},
        {Ev::Leave, S::stDefault},
        {Ev::Enter, S::stDefault},
        {Ev::Click, S::stClicked1}}},
      {"all pictures: down while held, three clicks run the cycle",
       all,
       {{Ev::Enter, S::stEntered},
        {Ev::Press, S::stDown},
        {Ev::ReleaseOver, S::stEntered},
        {Ev::Click, S::stClicked1},
        {Ev::Press, S::stDown},
        {Ev::ReleaseOver, S::stEntered},
        {Ev::Leave, S::stClicked1},
        {Ev::Enter, S::stEntered},
        {Ev::Click, S::stClicked2},
        {Ev::Click, S::stEntered},
        {Ev::Leave, S::stDefault}}},
      {"released outside: the count decides, not the hover picture",
       hoverAndDown,
       {{Ev::Enter, S::stEntered}, {Ev::Press, S::stDown}, {Ev::ReleaseOutside, S::stDefault}}},
  };
  for (const CycleCase& c : cases) {
    // A new core for each case keeps the click count and hover state of one case out of the next.
    PictureButtonCore core;
    // Availability is set before any event, because a state without a picture is not taken.
    core.setPictureAvailable(S::stDefault, true);
    core.setPictureAvailable(S::stEntered, c.pictures.enter);
    core.setPictureAvailable(S::stClicked1, c.pictures.clicked1);
    core.setPictureAvailable(S::stClicked2, c.pictures.clicked2);
    core.setPictureAvailable(S::stDown, c.pictures.down);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      feed(core, c.steps[i].event);
      // The check does not stop the case, so one wrong state can bring further failures behind it.
      // The lowest step number, counted from 0, is the one to look at.
      EXPECT_EQ(core.state(), c.steps[i].expected) << c.name << ", step " << i;
    }
  }
}

// With a hover picture and no click pictures there is no cycle to run, so the count must not grow
// with clicks. The case with all pictures shows that a hover picture alone does not hold the count
// at 0 once click pictures exist.
TEST(PictureButtonCore, HoverPictureButtonsKeepTheirCountAtZero) {
  PictureButtonCore core;
  core.setPictureAvailable(S::stDefault, true);
  core.setPictureAvailable(S::stEntered, true);
  core.enter();
  for (int i = 0; i < 4; ++i) {
    feed(core, Ev::Click);
    EXPECT_EQ(core.clickCount(), 0);
  }
}

TEST(PictureButtonCore, EveryRequestIsReportedTakenOrNot) {
  PictureButtonCore core;
  core.setPictureAvailable(S::stDefault, true);
  core.setPictureAvailable(S::stClicked1, true);
  std::vector<std::pair<TPicState, bool>> requests;
  // The handler is set after the pictures, so the list holds only the requests that the two clicks
  // cause.
  core.setRequestHandler([&](TPicState s, bool taken) { requests.emplace_back(s, taken); });
  core.click();  // count 1: the first click picture
  core.click();  // count 2: no second click picture, so the cycle restarts
  // The second click yields two entries: stClicked2 is asked for and refused for want of a
  // picture, then stDefault is asked for and taken. Both the refusal and the order are part of
  // what is checked.
  const std::vector<std::pair<TPicState, bool>> expected = {
      {S::stClicked1, true}, {S::stClicked2, false}, {S::stDefault, true}};
  EXPECT_EQ(requests, expected);
  EXPECT_EQ(core.clickCount(), 0);
}

// --- the widget ---------------------------------------------------------------------------------

constexpr QRgb kRed = 0xffff0000;
constexpr QRgb kKey = 0xff3050c0;
constexpr QRgb kLit = 0xff20e020;
// The sentinel must differ from the picture colours, or a drawn pixel would pass for an undrawn
// one. The alpha byte is ff because a Format_RGB32 image returns its pixels as opaque.
constexpr QRgb kSentinel = 0xffff00ff;

QImage filled(int w, int h, QRgb color) {
  // Format_RGB32 has no transparency of its own, so see-through pixels in these tests can come
  // only from the button's transparent setting.
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(color);
  return image;
}

// A switch: a pure red field (bottom-left pixel red) with a key on its right side.
QImage switchPicture() {
  QImage image = filled(63, 22, kRed);
  // The key covers columns 38 to 59 and rows 3 to 18, leaving the corners red. The painter is a
  // temporary and ends with this statement, before the image is returned.
  QPainter(&image).fillRect(QRect(38, 3, 22, 16), QColor::fromRgb(kKey));
  return image;
}

// A dot: a red square with a coloured disc-like square in the middle.
QImage dotPicture() {
  QImage image = filled(39, 39, kRed);
  // Columns and rows 13 to 25 are the middle third of the 39 pixels.
  QPainter(&image).fillRect(QRect(13, 13, 13, 13), QColor::fromRgb(kKey));
  return image;
}

// The control's own drawing over a sentinel colour: the sentinel shows where nothing is drawn.
QImage drawnOverSentinel(PictureButton& button) {
  QImage out(button.size(), QImage::Format_RGB32);
  out.fill(kSentinel);
  // DrawChildren alone leaves out the widget's window background, which would otherwise cover the
  // sentinel.
  button.render(&out, QPoint(), QRegion(), QWidget::DrawChildren);
  return out;
}

// One picture, control size and fit. The cases cover unscaled, enlarged, reduced and centred
// drawing, as each maps control points to picture points differently.
struct HitCase {
  const char* name;
  QImage picture;
  QSize control;
  PictureFit fit;
};

TEST(PictureButton, TransparentHitTestMatchesWhatIsDrawn) {
  const std::vector<HitCase> cases = {
      {"switch stretched 1:1", switchPicture(), QSize(63, 22), PictureFit{.stretch = true}},
      {"switch stretched wider", switchPicture(), QSize(90, 30), PictureFit{.stretch = true}},
      {"dot scaled down with its aspect", dotPicture(), QSize(17, 17), PictureFit{.proportional = true}},
      {"dot centred in a larger control", dotPicture(), QSize(50, 45), PictureFit{.center = true}},
  };
  for (const HitCase& c : cases) {
    PictureButton button;
    button.resize(c.control);
    button.setFit(c.fit);
    button.setTransparent(true);
    button.setPicture(c.picture);
    const QImage drawn = drawnOverSentinel(button);
    int refused = 0;
    for (int y = 0; y < c.control.height(); ++y) {
      for (int x = 0; x < c.control.width(); ++x) {
        const bool seeThrough = drawn.pixel(x, y) == kSentinel;
        // The 39 by 39 dot leaves a margin in the 50 by 45 control. The sentinel shows there too,
        // so the picture's rectangle is needed to tell an uncovered point, which is taken, from a
        // see-through one, which is refused.
        const bool outsidePicture = !button.pictureRect().contains(x, y);
        // Refused exactly where the picture is drawn see-through; uncovered points are taken.
        EXPECT_EQ(button.acceptsPoint({x, y}), !seeThrough || outsidePicture)
            << c.name << " at " << x << "," << y;
        refused += button.acceptsPoint({x, y}) ? 0 : 1;
      }
    }
    // If transparency did nothing, no pixel would be see-through, every point would be taken and
    // the comparison above would still hold. At least one refusal rules that out.
    EXPECT_GT(refused, 0) << c.name;
  }
}

TEST(PictureButton, HitTestUsesTheDefaultPictureWhateverIsShown) {
  PictureButton button;
  button.resize(17, 17);
  button.setFit(PictureFit{.proportional = true});
  button.setTransparent(true);
  button.setPicture(dotPicture());
  // The click picture is a single colour, so answers that differ from column to column can only
  // come from the dot in the default picture.
  button.setPicClicked1(filled(39, 39, kLit).copy());
  button.routedClick();
  ASSERT_EQ(button.state(), TPicState::stClicked1);
  // 39 / 17 sampling: column 5 reads source column 11 (red), column 6 reads 13 (the dot).
  EXPECT_FALSE(button.acceptsPoint({5, 8}));
  // Row 8 reads source row 18, which also lies within the dot's 13 to 25, so the column alone
  // decides between these two points.
  EXPECT_TRUE(button.acceptsPoint({6, 8}));
  EXPECT_FALSE(button.acceptsPoint({0, 0}));
  EXPECT_FALSE(button.acceptsPoint({17, 8})) << "outside the control";

  // Without transparency the red corner refused above is taken.
  button.setTransparent(false);
  EXPECT_TRUE(button.acceptsPoint({0, 0}));
}

TEST(PictureButton, ShowsStatePicturesAndReportsEveryRequest) {
  const QImage normal = filled(20, 10, kKey);
  const QImage hover = filled(20, 10, kLit);
  PictureButton button;
  button.resize(20, 10);
  button.setPicture(normal);
  button.setPicEnter(hover);
  int stateSignals = 0;
  int appearanceSignals = 0;
  // The counters are connected after the pictures are set, so signals from the setup are not
  // counted.
  QObject::connect(&button, &PictureButton::stateChanged, [&] { ++stateSignals; });
  QObject::connect(&button, &SkinControl::appearanceChanged, [&] { ++appearanceSignals; });

  // Disabled buttons still get hover notices from the window and show the hover picture.
  button.setEnabled(false);
  button.routedEnter();
  EXPECT_EQ(button.state(), TPicState::stEntered);
  EXPECT_EQ(drawnOverSentinel(button).pixel(5, 5), kLit);
  EXPECT_EQ(appearanceSignals, 1);

  // A right click over the hovered button asks for the hover picture again; what is shown does
  // not change, so the window is not told to recompute its shape.
  button.routedMousePress(Qt::RightButton, {2, 2}, false);
  button.routedMouseRelease(Qt::RightButton, {2, 2});
  EXPECT_EQ(button.state(), TPicState::stEntered);
  EXPECT_EQ(appearanceSignals, 1);

  // A state whose picture is empty keeps the picture and the state, and is still reported.
  stateSignals = 0;
  button.setState(TPicState::stDown);
  EXPECT_EQ(button.state(), TPicState::stEntered);
  EXPECT_EQ(drawnOverSentinel(button).pixel(5, 5), kLit);
  // stateChanged fires although the state stayed the same, so a listener must read the state and
  // not take the signal as proof of a change.
  EXPECT_EQ(stateSignals, 1);

  button.routedLeave();
  EXPECT_EQ(button.state(), TPicState::stDefault);
  EXPECT_EQ(drawnOverSentinel(button).pixel(5, 5), kKey);
  EXPECT_EQ(appearanceSignals, 2);
}

TEST(PictureButton, ChangingAStatePictureShowsItInTheCurrentState) {
  PictureButton button;
  button.resize(8, 8);
  button.setPicture(filled(8, 8, kKey));
  button.setPicEnter(filled(8, 8, kRed));
  button.routedEnter();
  // Makes sure the hover picture is on show, as the point is to replace a picture while it is in
  // use.
  ASSERT_EQ(drawnOverSentinel(button).pixel(1, 1), kRed);
  // No further event follows, so setting the picture must itself update what is drawn.
  button.setPicEnter(filled(8, 8, kLit));
  EXPECT_EQ(drawnOverSentinel(button).pixel(1, 1), kLit);
}

TEST(PictureButton, ClickRunsBeforeTheReleaseAndEveryPressIsReported) {
  PictureButton button;
  button.resize(30, 30);
  button.setPicture(filled(30, 30, kKey));
  button.setPicClicked1(filled(30, 30, kLit));
  // The three signals write into one list, which makes their order relative to each other
  // checkable.
  std::vector<std::string> events;
  QObject::connect(&button, &PictureButton::clicked, [&] { events.push_back("click"); });
  QObject::connect(
      &button, &PictureButton::mousePressed, [&](Qt::MouseButton b, Qt::KeyboardModifiers, int x, int y) {
        // Qt::LeftButton has the value 1, so a left press at 3,4 becomes "down 1 3,4".
        events.push_back("down " + std::to_string(b) + " " + std::to_string(x) + "," + std::to_string(y));
      });
  QObject::connect(
      &button, &PictureButton::mouseReleased, [&](Qt::MouseButton b, Qt::KeyboardModifiers, int x, int y) {
        events.push_back("up " + std::to_string(b) + " " + std::to_string(x) + "," + std::to_string(y));
      });
  button.routedMousePress(Qt::LeftButton, {3, 4}, false);
  button.routedClick();
  button.routedMouseRelease(Qt::LeftButton, {3, 4});
  EXPECT_EQ(button.state(), TPicState::stClicked1) << "the release does not undo the click";
  // This press passes true as its last argument and is reported just like the first one.
  button.routedMousePress(Qt::LeftButton, {5, 6}, true);
  const std::vector<std::string> expected = {"down 1 3,4", "click", "up 1 3,4", "down 1 5,6"};
  EXPECT_EQ(events, expected);
}

}  // namespace
