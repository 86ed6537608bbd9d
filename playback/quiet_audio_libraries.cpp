// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/quiet_audio_libraries.h"

#include <QByteArray>
#include <QtGlobal>

#include "playback/lazy_library.h"

namespace {

// ALSA's error handler (snd_lib_error_handler_t): file, line, function, error, format, ….
using AlsaErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
using AlsaSetErrorHandler = int (*)(AlsaErrorHandler);
// JACK's message callbacks.
using JackMessageFunction = void (*)(const char*);
using JackSetMessageFunction = void (*)(JackMessageFunction);

void alsaSaysNothing(const char*, int, const char*, int, const char*, ...) {}
void jackSaysNothing(const char*) {}

// A function of a library that `mpv` brought; null when it brought none with that function, and
// then there is nothing of it to keep quiet.
template <typename F>
F among(const LazyLibrary& mpv, const char* name) {
  return reinterpret_cast<F>(mpv.symbol(name));
}

}  // namespace

void keepAudioLibrariesQuiet() {
  // PipeWire reads its log level from the environment when the engine first connects; 0 is none.
  if (!qEnvironmentVariableIsSet("PIPEWIRE_DEBUG")) {
    qputenv("PIPEWIRE_DEBUG", "0");
  }
}

void quietAudioLibrariesOf(const LazyLibrary& mpv) {
  if (const auto setHandler = among<AlsaSetErrorHandler>(mpv, "snd_lib_error_set_handler")) {
    setHandler(&alsaSaysNothing);
  }
  for (const char* name : {"jack_set_error_function", "jack_set_info_function"}) {
    if (const auto setFunction = among<JackSetMessageFunction>(mpv, name)) {
      setFunction(&jackSaysNothing);
    }
  }
}
