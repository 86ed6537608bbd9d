// SPDX-License-Identifier: GPL-3.0-or-later
#include <QTimer>
#include <stdexcept>

#include <gtest/gtest.h>

#include "app/application.h"
#include "app/error_box.h"
#include "playback/file_name.h"
#include "playback/media_device_error.h"
#include "tests/support/recording_error_box.h"

TEST(ErrorBoxText, AppendsAPeriodOnlyAfterCharactersAboveThePeriod) {
  struct Case {
    const char* message;
    const char* shown;
  };
  const Case cases[] = {
      {"Fehler", "Fehler."},        // letter
      {"Code 7", "Code 7."},        // digit
      {"Achtung:", "Achtung:."},    // colon
      {"Wirklich?", "Wirklich?."},  // question mark
      {"Fertig.", "Fertig."},       // period
      {"Halt!", "Halt!"},           // exclamation mark
      {"eins,", "eins,"},           // comma
      {"Bindestrich-", "Bindestrich-"},
      {"(Klammer)", "(Klammer)"},
      {"Leer ", "Leer "},
      {"", ""},
      {"Gerät geöffnet", "Gerät geöffnet."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(errorBoxText(QString::fromUtf8(c.message)), QString::fromUtf8(c.shown)) << c.message;
  }
}

// The line on standard error: the program, the file if the error concerns one (with its bytes,
// also where they are not UTF-8), the box's text with its period, all on one line.
TEST(ErrorLine, NamesTheProgramTheFileAndTheBoxsText) {
  struct Case {
    QString file;
    const char* message;
    QByteArray line;
  };
  const Case cases[] = {
      {QStringLiteral("/musik/fehlt.mp3"), "Datei nicht gefunden",
       "quorvi: /musik/fehlt.mp3: Datei nicht gefunden."},
      {QString(), "Ungültige Zahl", "quorvi: Ungültige Zahl."},
      {QStringLiteral("/a b/c.wav"), "Halt!", "quorvi: /a b/c.wav: Halt!"},
      {fileNameFromBytes("/m/T\xF6ne.wav"), "Fehler", "quorvi: /m/T\xF6ne.wav: Fehler."},
      {QStringLiteral("/m/x.wav"), "Zeile eins\nZeile zwei", "quorvi: /m/x.wav: Zeile eins Zeile zwei."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(errorLine(c.file, QString::fromUtf8(c.message)), c.line) << c.message;
  }
}

TEST(ErrorBox, AnErrorInAHandlerIsReportedAndTheNextEventStillRuns) {
  auto* recorder = new RecordingErrorBox;
  Application::instance()->setErrorBox(std::unique_ptr<ErrorBox>(recorder));
  bool secondRan = false;
  bool restOfFirstRan = false;
  QTimer::singleShot(0, [&] {
    throw MediaDeviceError(QString::fromUtf8("Kein MCI-Gerät geöffnet"));
    restOfFirstRan = true;  // never reached: the rest of a failed handler does not run
  });
  QTimer::singleShot(0, [&] { secondRan = true; });
  for (int i = 0; i < 5 && !secondRan; ++i) {
    QCoreApplication::processEvents();
  }
  EXPECT_TRUE(secondRan);
  EXPECT_FALSE(restOfFirstRan);
  ASSERT_EQ(recorder->messages.size(), 1);
  EXPECT_EQ(recorder->messages.front(), QString::fromUtf8("Kein MCI-Gerät geöffnet"));

  // Handlers run outside an event (start-up) report the same way.
  Application::instance()->runHandler([] { throw std::runtime_error("Datei fehlt?"); });
  ASSERT_EQ(recorder->messages.size(), 2);
  EXPECT_EQ(recorder->messages.back(), QStringLiteral("Datei fehlt?"));
  Application::instance()->setErrorBox(std::make_unique<MessageErrorBox>());
}
