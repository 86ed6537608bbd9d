// SPDX-License-Identifier: GPL-3.0-or-later
#include <QTimer>
#include <stdexcept>

#include <gtest/gtest.h>

#include "app/application.h"
#include "app/error_box.h"
#include "playback/media_device_error.h"
#include "tests/support/recording_error_box.h"

// Checks how an error's text gets its closing period, and how an exception thrown in a handler
// ends up in the application's error box while later events still run. The second test swaps the
// application-wide box for a recorder, so it ends by installing a MessageErrorBox.
TEST(ErrorBoxText, AppendsAPeriodOnlyAfterCharactersAboveThePeriod) {
  struct Case {
    const char* message;
    const char* shown;
  };
  // The last character's code decides: ':' (58) and '?' (63) lie above '.' (46) and gain a period,
  // '-' (45) and '!' (33) do not.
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

TEST(ErrorBox, AnErrorInAHandlerIsReportedAndTheNextEventStillRuns) {
  // The unique_ptr hands the recorder over; the raw pointer only reads its messages and must not
  // be used once the box is replaced.
  auto* recorder = new RecordingErrorBox;
  Application::instance()->setErrorBox(std::unique_ptr<ErrorBox>(recorder));
  bool secondRan = false;
  bool restOfFirstRan = false;
  QTimer::singleShot(0, [&] {
    throw MediaDeviceError(QString::fromUtf8("Kein MCI-Gerät geöffnet"));
    restOfFirstRan = true;  // never reached: the rest of a failed handler does not run
  });
  QTimer::singleShot(0, [&] { secondRan = true; });
  // The bound of five rounds makes a lost second handler fail the test instead of hanging it.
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
