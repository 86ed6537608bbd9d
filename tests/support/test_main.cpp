// SPDX-License-Identifier: GPL-3.0-or-later
#include <clocale>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/application.h"
#include "playback/allocator_arenas.h"

// Every test binary runs inside the program's application object, like the program. The
// platform is chosen by the environment (offscreen for logic tests; the real-window tests start
// the program on an X server of their own), and libmpv plays through its silent output unless
// told otherwise, so no sound card is needed.
int main(int argc, char** argv) {
  limitAllocatorArenas();  // as the program does
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  if (qEnvironmentVariableIsEmpty("QUORVI_AUDIO_OUTPUT")) {
    qputenv("QUORVI_AUDIO_OUTPUT", "null");
  }
  // The program's settings (the open dialog's last folder) go to a folder of this run, never
  // into the user's; the programs the tests start inherit it.
  QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
  Application app(argc, argv);
  // libmpv needs the C numeric locale; Qt sets the user's locale when the application starts.
  std::setlocale(LC_NUMERIC, "C");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
