// SPDX-License-Identifier: GPL-3.0-or-later
// Qt's own texts in German: the open dialog's labels and buttons as assistive tools read them,
// and an edit box's context menu, whatever the user's locale.
#include "app/qt_translations.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QTranslator>
#include <functional>
#include <memory>

namespace {

// Every name an assistive tool hears below `object`.
QStringList accessibleNames(QObject* object) {
  QStringList names;
  QAccessibleInterface* node = QAccessible::queryAccessibleInterface(object);
  // A std::function, captured by reference, because the lambda has to call itself by name to
  // descend.
  const std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* n) {
    if (n == nullptr) {
      return;
    }
    const QString name = n->text(QAccessible::Name);
    // A node without a name adds nothing to the list, but its children are still visited, since
    // containers are often unnamed.
    if (!name.isEmpty()) {
      names << name;
    }
    for (int i = 0; i < n->childCount(); ++i) {
      walk(n->child(i));
    }
  };
  walk(node);
  return names;
}

// The texts of Qt's widget dialog and of a line edit's context menu, read now.
struct QtTexts {
  QStringList dialog;
  QStringList menu;
};

// Builds new widgets on each call, so their texts are looked up under the locale and translators
// in force at that moment.
QtTexts readQtTexts() {
  QFileDialog dialog(nullptr, QStringLiteral("Öffnen"));
  // A native dialog would bring the desktop's own texts and leave no Qt widgets to walk.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.show();
  QCoreApplication::processEvents();
  QtTexts texts;
  texts.dialog = accessibleNames(&dialog);
  QLineEdit edit;
  // The caller owns the menu. Declared after the edit box, it is destroyed before it.
  std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
  for (const QAction* action : menu->actions()) {
    if (!action->isSeparator()) {
      // Drops the mnemonic mark and the shortcut after the tab, so "&Undo\tCtrl+Z" is listed as
      // "Undo".
      texts.menu << action->text().remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0);
    }
  }
  return texts;
}

class QtTranslations : public ::testing::Test {
 protected:
  // The default locale belongs to the whole process, so a changed one would otherwise reach later
  // tests, also after a failed assertion.
  void TearDown() override { QLocale::setDefault(QLocale::system()); }
};

TEST_F(QtTranslations, TheDialogAndTheEditMenuSpeakGermanWhateverTheLocale) {
  // Without the catalogue Qt speaks English: what the checks below tell apart.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  // Read before a translator is installed here. It proves that the walk finds these labels, so
  // their absence in the German texts below means something.
  const QtTexts english = readQtTexts();
  for (const char* text : {"Look in:", "File name:", "Files of type:", "Open", "Cancel"}) {
    EXPECT_TRUE(english.dialog.contains(QLatin1String(text)))
        << text << " in " << english.dialog.join(", ").toStdString();
  }
  EXPECT_TRUE(english.menu.contains(QLatin1String("Undo"))) << english.menu.join(", ").toStdString();

  for (const QLocale& locale : {QLocale(QLocale::English, QLocale::UnitedStates),
                                QLocale(QLocale::German, QLocale::Germany), QLocale::c()}) {
    SCOPED_TRACE(locale.name().toStdString());
    QLocale::setDefault(locale);
    QTranslator* translator = installGermanQtTexts(*QCoreApplication::instance());
    ASSERT_NE(translator, nullptr) << "Qt's German catalogue is missing (qt6-translations-l10n)";
    const QtTexts german = readQtTexts();
    // The texts are already copied into strings, so the translator can go. Each locale then has to
    // get its German from its own installation, not from the previous round's.
    QCoreApplication::removeTranslator(translator);
    delete translator;
    for (const char* text : {"Suchen in:", "Dateiname:", "Dateien des Typs:", "Öffnen", "Abbrechen"}) {
      EXPECT_TRUE(german.dialog.contains(QString::fromUtf8(text)))
          << text << " in " << german.dialog.join(", ").toStdString();
    }
    // The list is searched for whole entries, so a longer name that merely contains one of these
    // words would not count.
    for (const char* text : {"Look in:", "File name:", "Files of type:", "Cancel"}) {
      EXPECT_FALSE(german.dialog.contains(QLatin1String(text))) << text;
    }
    EXPECT_TRUE(german.menu.contains(QString::fromUtf8("Rückgängig")))
        << german.menu.join(", ").toStdString();
    EXPECT_FALSE(german.menu.contains(QLatin1String("Undo")));
  }
}

}  // namespace
