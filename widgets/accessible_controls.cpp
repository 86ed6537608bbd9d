// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/accessible_controls.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QPointer>

#include "widgets/bitmap_slider.h"
#include "widgets/gradient_progress.h"
#include "widgets/hot_link.h"
#include "widgets/picture_button.h"
#include "widgets/picture_image.h"
#include "widgets/skin_label.h"

namespace {

// Runs `act` on `control` as an event of its own, once the tool's request has been answered: a
// handler may throw (the application shows the error box for whatever escapes an event) or
// take long (an open), and neither must reach or hold up the caller on the accessibility bus.
template <typename Control, typename Act>
void postToControl(Control* control, Act act) {
  QMetaObject::invokeMethod(
      control,
      [guard = QPointer<Control>(control), act] {
        if (guard != nullptr) {
          act(*guard);
        }
      },
      Qt::QueuedConnection);
}

// A later sibling control that is shown and covers all of `control` hides it from view.
bool coveredBySibling(const QWidget* control) {
  const QWidget* parent = control->parentWidget();
  if (parent == nullptr) {
    return false;
  }
  const QObjectList& siblings = parent->children();
  for (qsizetype i = siblings.indexOf(control) + 1; i > 0 && i < siblings.size(); ++i) {
    const auto* above = qobject_cast<const SkinControl*>(siblings.at(i));
    if (above != nullptr && !above->isHidden() && above->geometry().contains(control->geometry())) {
      return true;
    }
  }
  return false;
}

// What every lightweight control reports: hidden also while covered, the hint as description.
class AccessibleSkinControl : public QAccessibleWidget {
 public:
  AccessibleSkinControl(SkinControl* control, QAccessible::Role role) : QAccessibleWidget(control, role) {}

  QAccessible::State state() const override {
    QAccessible::State st = QAccessibleWidget::state();
    if (coveredBySibling(widget())) {
      st.invisible = true;
    }
    return st;
  }

  QString text(QAccessible::Text t) const override {
    const auto* control = static_cast<const SkinControl*>(widget());
    if (t == QAccessible::Description && control->showHint() && !control->hint().isEmpty()) {
      return control->hint();
    }
    return QAccessibleWidget::text(t);
  }

 protected:
  // A press action does what a click can: only on a control the user can see and reach.
  bool reachable() const {
    const QAccessible::State st = state();
    return !st.disabled && !widget()->isHidden() && !coveredBySibling(widget());
  }
};

class AccessiblePicture : public AccessibleSkinControl {
 public:
  explicit AccessiblePicture(PictureImage* picture) : AccessibleSkinControl(picture, QAccessible::Graphic) {}
};

class AccessiblePictureButton : public AccessibleSkinControl {
 public:
  explicit AccessiblePictureButton(PictureButton* button)
      : AccessibleSkinControl(button, QAccessible::Button) {}

  QAccessible::State state() const override {
    QAccessible::State st = AccessibleSkinControl::state();
    const PictureButton* b = button();
    if (b->showsToggle()) {
      st.checkable = true;
      st.checked = b->toggleOn();
    } else if (!b->picClicked1().isNull()) {
      // A switch: its first click picture shows while its function is on.
      st.checkable = true;
      st.checked = b->state() == TPicState::stClicked1 || b->state() == TPicState::stClicked2;
    }
    return st;
  }

  QStringList actionNames() const override { return {QAccessibleActionInterface::pressAction()}; }

  void doAction(const QString& actionName) override {
    if (actionName == QAccessibleActionInterface::pressAction() && reachable()) {
      postToControl(button(), [](PictureButton& b) { b.performClick(); });
    }
  }

 private:
  PictureButton* button() const { return static_cast<PictureButton*>(widget()); }
};

class AccessibleLabel : public AccessibleSkinControl {
 public:
  explicit AccessibleLabel(SkinLabel* label, QAccessible::Role role = QAccessible::StaticText)
      : AccessibleSkinControl(label, role) {}

  QAccessible::Role role() const override {
    return label()->actsAsButton() ? QAccessible::Button : AccessibleSkinControl::role();
  }

  // Named by its accessible name, or else by what it says; a named label says it as its value.
  QString text(QAccessible::Text t) const override {
    const QString given = widget()->accessibleName();
    if (t == QAccessible::Name) {
      return given.isEmpty() ? label()->caption() : given;
    }
    if (t == QAccessible::Value && !given.isEmpty()) {
      return label()->caption();
    }
    return AccessibleSkinControl::text(t);
  }

  QStringList actionNames() const override {
    return label()->actsAsButton() ? QStringList{QAccessibleActionInterface::pressAction()} : QStringList{};
  }

  void doAction(const QString& actionName) override {
    if (actionName == QAccessibleActionInterface::pressAction() && !actionNames().isEmpty() && reachable()) {
      postToControl(label(), [](SkinLabel& l) { l.performClick(); });
    }
  }

 protected:
  SkinLabel* label() const { return static_cast<SkinLabel*>(widget()); }
};

class AccessibleHotLink : public AccessibleLabel {
 public:
  explicit AccessibleHotLink(HotLink* link) : AccessibleLabel(link, QAccessible::Link) {}

  QAccessible::Role role() const override { return QAccessible::Link; }

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) {
      return static_cast<const HotLink*>(widget())->url();
    }
    return AccessibleLabel::text(t);
  }

  QStringList actionNames() const override { return {QAccessibleActionInterface::pressAction()}; }

  void doAction(const QString& actionName) override {
    if (actionName == QAccessibleActionInterface::pressAction() && reachable()) {
      postToControl(label(), [](SkinLabel& l) { l.performClick(); });
    }
  }
};

// The value interface over a position within 0 … maximum.
class AccessibleSlider : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  explicit AccessibleSlider(BitmapSlider* slider) : QAccessibleWidget(slider, QAccessible::Slider) {}

  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::ValueInterface) {
      return static_cast<QAccessibleValueInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(t);
  }

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) {
      return QString::number(slider()->position());
    }
    return QAccessibleWidget::text(t);
  }

  QVariant currentValue() const override { return slider()->position(); }
  QVariant maximumValue() const override { return slider()->maximum(); }
  QVariant minimumValue() const override { return 0; }
  QVariant minimumStepSize() const override { return 1; }

  // Moving the thumb from a tool is a drag to the value: only on a slider the user can see and
  // use, and with the slider's change event, so the window's handler runs.
  void setCurrentValue(const QVariant& value) override {
    bool ok = false;
    const int position = value.toInt(&ok);
    if (!ok || !slider()->isEnabled() || slider()->isHidden()) {
      return;
    }
    postToControl(slider(), [position](BitmapSlider& s) { s.setPositionByUser(position); });
  }

 private:
  BitmapSlider* slider() const { return static_cast<BitmapSlider*>(widget()); }
};

// The progress bar: its position as a value nobody sets, its caption (the time) as the text.
class AccessibleProgress : public AccessibleSkinControl, public QAccessibleValueInterface {
 public:
  explicit AccessibleProgress(GradientProgress* bar) : AccessibleSkinControl(bar, QAccessible::ProgressBar) {}

  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::ValueInterface) {
      return static_cast<QAccessibleValueInterface*>(this);
    }
    return AccessibleSkinControl::interface_cast(t);
  }

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) {
      return bar()->caption();
    }
    return AccessibleSkinControl::text(t);
  }

  QVariant currentValue() const override { return bar()->position(); }
  QVariant maximumValue() const override { return bar()->maximum(); }
  QVariant minimumValue() const override { return bar()->minimum(); }
  QVariant minimumStepSize() const override { return 1; }
  void setCurrentValue(const QVariant&) override {}

 private:
  GradientProgress* bar() const { return static_cast<GradientProgress*>(widget()); }
};

// The most derived class first: a hot link is a label, a picture button a picture.
QAccessibleInterface* accessibleControl(const QString&, QObject* object) {
  if (auto* link = qobject_cast<HotLink*>(object)) {
    return new AccessibleHotLink(link);
  }
  if (auto* label = qobject_cast<SkinLabel*>(object)) {
    return new AccessibleLabel(label);
  }
  if (auto* button = qobject_cast<PictureButton*>(object)) {
    return new AccessiblePictureButton(button);
  }
  if (auto* picture = qobject_cast<PictureImage*>(object)) {
    return new AccessiblePicture(picture);
  }
  if (auto* bar = qobject_cast<GradientProgress*>(object)) {
    return new AccessibleProgress(bar);
  }
  if (auto* slider = qobject_cast<BitmapSlider*>(object)) {
    return new AccessibleSlider(slider);
  }
  return nullptr;
}

}  // namespace

void installAccessibleControls() {
  static const bool installed = [] {
    QAccessible::installFactory(accessibleControl);
    return true;
  }();
  (void)installed;
}
