// SPDX-License-Identifier: GPL-3.0-or-later
#include <clocale>
#include <cstdio>
#include <future>
#include <optional>

#include <QFontDatabase>
#include <QPointer>

#include "app/application.h"
#include "app/command_line.h"
#include "app/desktop_url_opener.h"
#include "app/display_platform.h"
#include "app/font_configuration.h"
#include "app/qt_translations.h"
#include "app/session_bus.h"
#include "app/single_instance.h"
#include "playback/allocator_arenas.h"
#include "playback/mpv_backend.h"
#include "playback/quiet_audio_libraries.h"
#include "playback/wave_out.h"
#include "ui/invent.h"
#include "ui/main_window/forwarded_start_receiver.h"
#include "ui/main_window/main_fenster.h"
#include "ui/main_window/mpris_service.h"
#include "ui/skin.h"

namespace {

void print(std::FILE* stream, const QByteArray& text) {
  std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stream);
  std::fflush(stream);
}

}  // namespace

int main(int argc, char** argv) {
  limitAllocatorArenas();                       // before any thread
  const RawArguments rawArguments(argc, argv);  // before Qt takes its options out of argv
  // --help and --version need no display and start nothing.
  switch (startRequestOf(rawArguments)) {
    case StartRequest::Usage:
      print(stdout, usageText().toUtf8());
      return 0;
    case StartRequest::Version:
      print(stdout, versionText().toUtf8());
      return 0;
    case StartRequest::Play:
      break;
  }
  // The window's shape and its placement need X11: xcb wherever an X server answers (XWayland
  // too), natively on Wayland otherwise, unless the user chose a platform. With no display at
  // all, say so in one line instead of Qt's abort.
  if (applyPlatformChoice() == PlatformChoice::NoDisplay) {
    print(stderr, noDisplayText().toUtf8() + '\n');
    return 1;
  }
  keepAudioLibrariesQuiet();
  // Before anything of Qt may reach for the session bus.
  const bool sessionBus = sessionBusFound();
  if (!sessionBus) {
    forbidBusAutolaunch();
  }
  // The skin's 1x pictures and fontconfig's configuration are read on threads of their own
  // while the application connects to the display; a scaled screen has its own pictures loaded
  // once the screens are known. The application sets the user's locale as it starts; set here
  // first, that call changes nothing under fontconfig's parsing of numbers.
  std::setlocale(LC_ALL, "");
  std::future<Skin> earlySkin = Skin::loadEarly();
  std::future<void> fontConfigurationRead = readFontConfigurationEarly();
  Application app(argc, argv);
  // libmpv needs the C numeric locale; Qt has just set the user's.
  std::setlocale(LC_NUMERIC, "C");
  // The first text drawn reads the font database (fontconfig's configuration and caches, every
  // installed face); a thread of its own reads it from here on, beside the rest of the start
  // (the translations, the session bus, the skin's pictures).
  fontConfigurationRead.wait();
  std::future<void> fontsRead = std::async(std::launch::async, [] { QFontDatabase::families(); });
  installGermanQtTexts(app);

  const QStringList arguments = fileArguments(rawArguments, QCoreApplication::arguments().mid(1));
  // One player per desktop session: a later start forwards its file (or its wish to see the window)
  // to the first one and ends, having shown nothing.
  ForwardedStartReceiver forwardedStarts;
  const StartRole role = sessionBus
                             ? claimOrForward(QDBusConnection::sessionBus(), forwardedStarts, arguments)
                             : StartRole::Alone;
  if (role == StartRole::Forwarded) {
    return 0;
  }

  auto backend = std::make_unique<MpvBackend>();
  // The window owns the engine (through its media device) and the wave-out output, whose level
  // is the engine's own output volume.
  MainFensterServices services;
  services.waveOut = std::make_unique<EngineWaveOut>(*backend);
  services.mediaBackend = std::move(backend);
  services.fileDialog = std::make_unique<QtFileDialogRunner>();
  services.urlOpener = std::make_unique<DesktopUrlOpener>();
  services.arguments = arguments;

  // The skin's pictures: the early ones, or a scaled screen's decoded now.
  const Skin skin = Skin::forScreens(std::move(earlySkin));
  fontsRead.wait();
  TMainFenster mainFenster(skin, std::move(services));
  forwardedStarts.setWindow(&mainFenster);
  app.setFileOfDeviceErrors([window = QPointer<TMainFenster>(&mainFenster)] {
    return window != nullptr ? window->Player.fileName() : QString();
  });
  if (!mainFenster.windowIcon().isNull()) {
    QApplication::setWindowIcon(mainFenster.windowIcon());
  }
  app.runHandler([&] { mainFenster.FormCreate(); });
  // The splash's fade starts once its first frame is on screen, inside FormShow's modal phase.
  TInvent invent(skin);
  mainFenster.Invent = &invent;
  invent.onHandOver = [&] { mainFenster.HandOver(); };
  // The visible order: the task bar entry (only where the desktop keeps a minimized window off
  // the screen), the splash with its fade, the tray icon, the splash gone, the main window.
  mainFenster.ShowTaskbarEntry();
  app.runHandler([&] { mainFenster.FormShow(); });
  mainFenster.PutOnScreen();
  // The desktop's media controls find the player once its window is up.
  std::optional<MprisService> mpris;
  if (role == StartRole::First) {
    mpris.emplace(mainFenster, QDBusConnection::sessionBus());
  }
  return app.exec();
}
