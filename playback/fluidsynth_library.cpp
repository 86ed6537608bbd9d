// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/fluidsynth_library.h"

#include <fluidsynth.h>

// FluidSynth 2's library is libfluidsynth.so.3 (the soname counts changes of its binary
// interface, the version changes of its API).
static_assert(FLUIDSYNTH_VERSION_MAJOR == 2, "kFluidSynthLibraryFile names FluidSynth 2's library");

namespace {

// Defines FluidSynth's functions under their own names, so that code compiled against its headers
// links to the forwarders below, which call the opened library through a table of pointers. The
// first call to reach programFluidSynth() opens the library, compares its major version, fills the
// table and reports a failure; later calls find the outcome settled. Most forwarders use the table
// without a check, so a caller must first have got settings from new_fluid_settings() that are not
// null, and stop there when it returned null.
constexpr char kFluidSynthLibraryFile[] = "libfluidsynth.so.3";

// Every FluidSynth function the program calls, by its name in the library.
struct FluidSynthFunctions {
  // The types come from the header's declarations, so a pointer cannot differ from the function it
  // stands for; the leading `::` names the global function, not the member being declared. A
  // further function needs a member here, a resolve() line in openFluidSynth() and a forwarder:
  // without the resolve() line its pointer stays null and the call crashes.
  decltype(&::fluid_set_log_function) fluid_set_log_function = nullptr;
  decltype(&::new_fluid_settings) new_fluid_settings = nullptr;
  decltype(&::delete_fluid_settings) delete_fluid_settings = nullptr;
  decltype(&::fluid_settings_setint) fluid_settings_setint = nullptr;
  decltype(&::fluid_settings_setnum) fluid_settings_setnum = nullptr;
  decltype(&::new_fluid_synth) new_fluid_synth = nullptr;
  decltype(&::delete_fluid_synth) delete_fluid_synth = nullptr;
  decltype(&::fluid_synth_sfload) fluid_synth_sfload = nullptr;
  decltype(&::fluid_synth_noteon) fluid_synth_noteon = nullptr;
  decltype(&::fluid_synth_noteoff) fluid_synth_noteoff = nullptr;
  decltype(&::fluid_synth_key_pressure) fluid_synth_key_pressure = nullptr;
  decltype(&::fluid_synth_cc) fluid_synth_cc = nullptr;
  decltype(&::fluid_synth_get_cc) fluid_synth_get_cc = nullptr;
  decltype(&::fluid_synth_program_change) fluid_synth_program_change = nullptr;
  decltype(&::fluid_synth_get_program) fluid_synth_get_program = nullptr;
  decltype(&::fluid_synth_channel_pressure) fluid_synth_channel_pressure = nullptr;
  decltype(&::fluid_synth_pitch_bend) fluid_synth_pitch_bend = nullptr;
  decltype(&::fluid_synth_get_pitch_bend) fluid_synth_get_pitch_bend = nullptr;
  decltype(&::fluid_synth_system_reset) fluid_synth_system_reset = nullptr;
  decltype(&::fluid_synth_all_sounds_off) fluid_synth_all_sounds_off = nullptr;
  decltype(&::fluid_synth_get_internal_bufsize) fluid_synth_get_internal_bufsize = nullptr;
  decltype(&::fluid_synth_write_s16) fluid_synth_write_s16 = nullptr;
};

// Returns either a usable library with every pointer in `f` set, or an unusable one with its
// reason. In the second case `f` may be partly filled with addresses in a library since closed, so
// usable() has to be asked before `f` is used.
LazyLibrary openFluidSynth(const char* file, FluidSynthFunctions& f) {
  LazyLibrary library = LazyLibrary::open(file);
  decltype(&::fluid_version) version = nullptr;
  // usable() is asked first to keep the dynamic linker's message: resolve() on a library that did
  // not open would replace it with "fluid_version is missing".
  if (!library.usable() || !library.resolve("fluid_version", version)) {
    return library;
  }
  int major = 0;
  int minor = 0;
  int micro = 0;
  version(&major, &minor, &micro);
  // Another major version may have functions of the same names with other parameters, which dlsym
  // cannot tell. Comparing before the lookups below also makes the error name the version: a
  // library answering 1, 1, 11 gives "version 1.1.11, not 2.x".
  if (major != FLUIDSYNTH_VERSION_MAJOR) {
    library.refuse(QStringLiteral("version %1.%2.%3, not %4.x")
                       .arg(major)
                       .arg(minor)
                       .arg(micro)
                       .arg(FLUIDSYNTH_VERSION_MAJOR));
    return library;
  }
  // The chain stops at the first missing function, whose resolve() has already closed the library
  // and set the error, so the result needs no test. Without the stop, each later resolve() would
  // fail on the closed library and overwrite the error: with fluid_synth_cc missing, it would end
  // up naming fluid_synth_write_s16.
  library.resolve("fluid_set_log_function", f.fluid_set_log_function) &&
      library.resolve("new_fluid_settings", f.new_fluid_settings) &&
      library.resolve("delete_fluid_settings", f.delete_fluid_settings) &&
      library.resolve("fluid_settings_setint", f.fluid_settings_setint) &&
      library.resolve("fluid_settings_setnum", f.fluid_settings_setnum) &&
      library.resolve("new_fluid_synth", f.new_fluid_synth) &&
      library.resolve("delete_fluid_synth", f.delete_fluid_synth) &&
      library.resolve("fluid_synth_sfload", f.fluid_synth_sfload) &&
      library.resolve("fluid_synth_noteon", f.fluid_synth_noteon) &&
      library.resolve("fluid_synth_noteoff", f.fluid_synth_noteoff) &&
      library.resolve("fluid_synth_key_pressure", f.fluid_synth_key_pressure) &&
      library.resolve("fluid_synth_cc", f.fluid_synth_cc) &&
      library.resolve("fluid_synth_get_cc", f.fluid_synth_get_cc) &&
      library.resolve("fluid_synth_program_change", f.fluid_synth_program_change) &&
      library.resolve("fluid_synth_get_program", f.fluid_synth_get_program) &&
      library.resolve("fluid_synth_channel_pressure", f.fluid_synth_channel_pressure) &&
      library.resolve("fluid_synth_pitch_bend", f.fluid_synth_pitch_bend) &&
      library.resolve("fluid_synth_get_pitch_bend", f.fluid_synth_get_pitch_bend) &&
      library.resolve("fluid_synth_system_reset", f.fluid_synth_system_reset) &&
      library.resolve("fluid_synth_all_sounds_off", f.fluid_synth_all_sounds_off) &&
      library.resolve("fluid_synth_get_internal_bufsize", f.fluid_synth_get_internal_bufsize) &&
      library.resolve("fluid_synth_write_s16", f.fluid_synth_write_s16);
  return library;
}

struct ProgramFluidSynth {
  ProgramFluidSynth() : library(openFluidSynth(kFluidSynthLibraryFile, functions)) {
    library.reportIfUnusable(kFluidSynthLibraryFile);
  }

  // Must stay declared before `library`: members are initialized in this order, and the null
  // initializers would otherwise wipe the pointers that openFluidSynth() had just stored.
  FluidSynthFunctions functions;  // filled while `library` is opened
  LazyLibrary library;
};

// Never destroyed: an abandoned engine's demuxer thread may still render a song while the
// process ends.
const ProgramFluidSynth& programFluidSynth() {
  // The language runs this initialization once, and other threads that arrive meanwhile wait for
  // it. A failed open is therefore final for the process: it is neither tried nor reported again.
  static const ProgramFluidSynth* const fluidSynth = new ProgramFluidSynth;
  return *fluidSynth;
}

bool usable() {
  return programFluidSynth().library.usable();
}

// The functions. Only the two that can be called first ask whether FluidSynth is usable; the
// others take the settings or the synthesizer that new_fluid_settings() began.
const FluidSynthFunctions& loaded() {
  // Hands out the table whatever became of the library, so a caller needs usable() or an object
  // that FluidSynth made.
  return programFluidSynth().functions;
}

}  // namespace

const LazyLibrary& programFluidSynthLibrary() {
  return programFluidSynth().library;
}

extern "C" {

// Can come before any settings exist, so it checks for itself. Null here reads as "no earlier log
// function".
fluid_log_function_t fluid_set_log_function(int level, fluid_log_function_t fun, void* data) {
  return usable() ? loaded().fluid_set_log_function(level, fun, data) : nullptr;
}

// The gate for the rest: settings that are not null prove that the whole table is filled.
fluid_settings_t* new_fluid_settings(void) {
  return usable() ? loaded().new_fluid_settings() : nullptr;
}

void delete_fluid_settings(fluid_settings_t* settings) {
  // Null is what callers hold when FluidSynth is unusable, and the table's pointer may then be
  // null too, so clean-up code can pass it on without a check of its own.
  if (settings != nullptr) {
    loaded().delete_fluid_settings(settings);
  }
}

int fluid_settings_setint(fluid_settings_t* settings, const char* name, int val) {
  return loaded().fluid_settings_setint(settings, name, val);
}

int fluid_settings_setnum(fluid_settings_t* settings, const char* name, double val) {
  return loaded().fluid_settings_setnum(settings, name, val);
}

// `settings` must not be null. The synthesizer goes on using them, so they are deleted after it.
// FluidSynth's own null on failure is passed on.
fluid_synth_t* new_fluid_synth(fluid_settings_t* settings) {
  return loaded().new_fluid_synth(settings);
}

void delete_fluid_synth(fluid_synth_t* synth) {
  // Covers both an unusable library and a synthesizer that could not be made.
  if (synth != nullptr) {
    loaded().delete_fluid_synth(synth);
  }
}

int fluid_synth_sfload(fluid_synth_t* synth, const char* filename, int reset_presets) {
  return loaded().fluid_synth_sfload(synth, filename, reset_presets);
}

int fluid_synth_noteon(fluid_synth_t* synth, int chan, int key, int vel) {
  return loaded().fluid_synth_noteon(synth, chan, key, vel);
}

int fluid_synth_noteoff(fluid_synth_t* synth, int chan, int key) {
  return loaded().fluid_synth_noteoff(synth, chan, key);
}

int fluid_synth_key_pressure(fluid_synth_t* synth, int chan, int key, int val) {
  return loaded().fluid_synth_key_pressure(synth, chan, key, val);
}

int fluid_synth_cc(fluid_synth_t* synth, int chan, int ctrl, int val) {
  return loaded().fluid_synth_cc(synth, chan, ctrl, val);
}

int fluid_synth_get_cc(fluid_synth_t* synth, int chan, int ctrl, int* pval) {
  return loaded().fluid_synth_get_cc(synth, chan, ctrl, pval);
}

int fluid_synth_program_change(fluid_synth_t* synth, int chan, int program) {
  return loaded().fluid_synth_program_change(synth, chan, program);
}

int fluid_synth_get_program(fluid_synth_t* synth, int chan, int* sfont_id, int* bank_num, int* preset_num) {
  return loaded().fluid_synth_get_program(synth, chan, sfont_id, bank_num, preset_num);
}

int fluid_synth_channel_pressure(fluid_synth_t* synth, int chan, int val) {
  return loaded().fluid_synth_channel_pressure(synth, chan, val);
}

int fluid_synth_pitch_bend(fluid_synth_t* synth, int chan, int val) {
  return loaded().fluid_synth_pitch_bend(synth, chan, val);
}

int fluid_synth_get_pitch_bend(fluid_synth_t* synth, int chan, int* ppitch_bend) {
  return loaded().fluid_synth_get_pitch_bend(synth, chan, ppitch_bend);
}

int fluid_synth_system_reset(fluid_synth_t* synth) {
  return loaded().fluid_synth_system_reset(synth);
}

int fluid_synth_all_sounds_off(fluid_synth_t* synth, int chan) {
  return loaded().fluid_synth_all_sounds_off(synth, chan);
}

int fluid_synth_get_internal_bufsize(fluid_synth_t* synth) {
  return loaded().fluid_synth_get_internal_bufsize(synth);
}

// Offsets and steps count samples, not bytes. For interleaved stereo both pointers name one
// buffer, with loff 0, roff 1 and both steps 2: frame 3 then lands in samples 6 and 7.
int fluid_synth_write_s16(fluid_synth_t* synth, int len, void* lout, int loff, int lincr, void* rout,
                          int roff, int rincr) {
  return loaded().fluid_synth_write_s16(synth, len, lout, loff, lincr, rout, roff, rincr);
}

}  // extern "C"
