// SPDX-License-Identifier: GPL-3.0-or-later
// When a picture may go straight to the window: only where nothing else would show over it.
#include <QWidget>

#include <gtest/gtest.h>

#include "widgets/direct_frame.h"

namespace {

// A window with a panel at (10, 10) and, in it, the field at (2, 2) of 100 x 80; `setUp` adds
// what the case needs around them before the window is shown.
struct Case {
  const char* what;
  void (*setUp)(QWidget& window, QWidget& panel, QWidget& field);
  bool whole;
};

QWidget* widgetAt(QWidget& parent, const QRect& geometry) {
  auto* widget = new QWidget(&parent);
  widget->setGeometry(geometry);
  return widget;
}

const Case kCases[] = {
    {"alone", [](QWidget&, QWidget&, QWidget&) {}, true},
    {"a sibling beneath it",
     [](QWidget&, QWidget& panel, QWidget& field) {
       widgetAt(panel, {0, 0, 50, 50})->stackUnder(&field);
     },
     true},
    {"a sibling above it",
     [](QWidget&, QWidget& panel, QWidget&) {
       widgetAt(panel, {90, 70, 20, 20});
     },
     false},
    {"a hidden sibling above it",
     [](QWidget&, QWidget& panel, QWidget&) {
       widgetAt(panel, {0, 0, 50, 50})->hide();
     },
     true},
    {"a sibling above it beside it",
     [](QWidget&, QWidget& panel, QWidget&) {
       widgetAt(panel, {102, 0, 10, 10});
     },
     true},
    {"a sibling above its panel",
     [](QWidget& window, QWidget&, QWidget&) {
       widgetAt(window, {100, 80, 5, 5});
     },
     false},
    {"its panel cutting it off", [](QWidget&, QWidget& panel, QWidget&) { panel.resize(60, 60); }, false},
    {"raised again over the sibling above it",
     [](QWidget&, QWidget& panel, QWidget& field) {
       widgetAt(panel, {0, 0, 50, 50});
       field.raise();
     },
     true},
};

TEST(DirectFrame, OnlyAWidgetThatShowsWholeAndUncoveredQualifies) {
  for (const Case& c : kCases) {
    QWidget window;
    window.resize(300, 200);
    QWidget* panel = widgetAt(window, {10, 10, 120, 100});
    QWidget* field = widgetAt(*panel, {2, 2, 100, 80});
    c.setUp(window, *panel, *field);
    window.show();
    EXPECT_EQ(showsWholeAndUncovered(field), c.whole) << c.what;
  }
}

TEST(DirectFrame, NoXServerMeansTheUsualRepaint) {
  QWidget window;
  window.resize(100, 80);
  window.show();
  DirectFrame direct(&window);
  QImage frame(window.size(), QImage::Format_RGB32);
  frame.fill(Qt::black);
  EXPECT_FALSE(direct.put(frame)) << "the tests run on Qt's offscreen platform";
}

}  // namespace
