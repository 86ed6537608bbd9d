// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/quiet_audio_libraries.h"

#include <dlfcn.h>

#include <QByteArray>
#include <QtGlobal>

namespace {

// ALSA's error handler (snd_lib_error_handler_t): file, line, function, error, format, ….
using AlsaErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
using AlsaSetErrorHandler = int (*)(AlsaErrorHandler);
// JACK's message callbacks.
using JackMessageFunction = void (*)(const char*);
using JackSetMessageFunction = void (*)(JackMessageFunction);

void alsaSaysNothing(const char*, int, const char*, int, const char*, ...) {}
void jackSaysNothing(const char*) {}

// A function of a library the program is linked with (through libmpv); null when it is not
// loaded, and then there is nothing of it to keep quiet.
template <typename F>
F loaded(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_DEFAULT, name));
}

}  // namespace

void keepAudioLibrariesQuiet() {
  // PipeWire reads its log level from the environment when the engine first connects; 0 is none.
  if (!qEnvironmentVariableIsSet("PIPEWIRE_DEBUG")) {
    qputenv("PIPEWIRE_DEBUG", "0");
  }
  if (const auto setHandler = loaded<AlsaSetErrorHandler>("snd_lib_error_set_handler")) {
    setHandler(&alsaSaysNothing);
  }
  for (const char* name : {"jack_set_error_function", "jack_set_info_function"}) {
    if (const auto setFunction = loaded<JackSetMessageFunction>(name)) {
      setFunction(&jackSaysNothing);
    }
  }
}
