// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/mpv_library.h"

#include <mpv/client.h>
#include <mpv/render.h>
#include <mpv/stream_cb.h>

#include "playback/quiet_audio_libraries.h"

// The soname's number is the client API's major version.
static_assert(MPV_CLIENT_API_VERSION >> 16 == 2, "kMpvLibraryFile names the libmpv of client API 2");

namespace {

// Every libmpv function the program calls, by its name in the library.
struct MpvFunctions {
  // Each pointer takes its type from the libmpv headers, so a changed signature there shows up
  // when this is compiled, not as a bad call at run time. The leading :: is needed because the
  // member has the same name as the function. All start as null and stay so until openMpv()
  // resolves them.
  decltype(&::mpv_create) mpv_create = nullptr;
  decltype(&::mpv_initialize) mpv_initialize = nullptr;
  decltype(&::mpv_terminate_destroy) mpv_terminate_destroy = nullptr;
  decltype(&::mpv_free) mpv_free = nullptr;
  decltype(&::mpv_set_option) mpv_set_option = nullptr;
  decltype(&::mpv_set_option_string) mpv_set_option_string = nullptr;
  decltype(&::mpv_set_property) mpv_set_property = nullptr;
  decltype(&::mpv_set_property_string) mpv_set_property_string = nullptr;
  decltype(&::mpv_set_property_async) mpv_set_property_async = nullptr;
  decltype(&::mpv_get_property) mpv_get_property = nullptr;
  decltype(&::mpv_get_property_string) mpv_get_property_string = nullptr;
  decltype(&::mpv_get_property_async) mpv_get_property_async = nullptr;
  decltype(&::mpv_command) mpv_command = nullptr;
  decltype(&::mpv_command_async) mpv_command_async = nullptr;
  decltype(&::mpv_observe_property) mpv_observe_property = nullptr;
  decltype(&::mpv_wait_event) mpv_wait_event = nullptr;
  decltype(&::mpv_set_wakeup_callback) mpv_set_wakeup_callback = nullptr;
  decltype(&::mpv_hook_add) mpv_hook_add = nullptr;
  decltype(&::mpv_hook_continue) mpv_hook_continue = nullptr;
  decltype(&::mpv_stream_cb_add_ro) mpv_stream_cb_add_ro = nullptr;
  decltype(&::mpv_render_context_create) mpv_render_context_create = nullptr;
  decltype(&::mpv_render_context_set_update_callback) mpv_render_context_set_update_callback = nullptr;
  decltype(&::mpv_render_context_update) mpv_render_context_update = nullptr;
  decltype(&::mpv_render_context_render) mpv_render_context_render = nullptr;
  decltype(&::mpv_render_context_free) mpv_render_context_free = nullptr;
};

// Opens the file, checks its API version, then fills `f`. The outcome travels in the returned
// library: `f` is complete only if that is usable, and may be empty or partly filled otherwise, so
// ask usable() before calling through it.
LazyLibrary openMpv(const char* file, MpvFunctions& f) {
  LazyLibrary library = LazyLibrary::open(file);
  // Another major version has other functions under the same names.
  decltype(&::mpv_client_api_version) apiVersion = nullptr;
  // The order matters: a library that did not open is not asked for a symbol, and apiVersion is
  // called below only once it has been resolved.
  if (!library.usable() || !library.resolve("mpv_client_api_version", apiVersion)) {
    return library;
  }
  // The version packs the major number above the low 16 bits: 0x20001 gives 0x20001 >> 16 = 2 and
  // 0x20001 & 0xFFFF = 1, so 2.1. Only the major number is compared; a library with an older minor
  // version passes here and is turned down below only if it lacks a function.
  if (const unsigned long version = apiVersion(); version >> 16 != MPV_CLIENT_API_VERSION >> 16) {
    library.refuse(QStringLiteral("client API %1.%2, not %3.x")
                       .arg(version >> 16)
                       .arg(version & 0xFFFFu)
                       .arg(MPV_CLIENT_API_VERSION >> 16));
    return library;
  }
  // The chain stops at the first function that is missing, which leaves that pointer and those
  // after it null. Its own value is dropped because the library remembers the failure. A function
  // added to MpvFunctions needs its line here and its forwarder below.
  library.resolve("mpv_create", f.mpv_create) && library.resolve("mpv_initialize", f.mpv_initialize) &&
      library.resolve("mpv_terminate_destroy", f.mpv_terminate_destroy) &&
      library.resolve("mpv_free", f.mpv_free) && library.resolve("mpv_set_option", f.mpv_set_option) &&
      library.resolve("mpv_set_option_string", f.mpv_set_option_string) &&
      library.resolve("mpv_set_property", f.mpv_set_property) &&
      library.resolve("mpv_set_property_string", f.mpv_set_property_string) &&
      library.resolve("mpv_set_property_async", f.mpv_set_property_async) &&
      library.resolve("mpv_get_property", f.mpv_get_property) &&
      library.resolve("mpv_get_property_string", f.mpv_get_property_string) &&
      library.resolve("mpv_get_property_async", f.mpv_get_property_async) &&
      library.resolve("mpv_command", f.mpv_command) &&
      library.resolve("mpv_command_async", f.mpv_command_async) &&
      library.resolve("mpv_observe_property", f.mpv_observe_property) &&
      library.resolve("mpv_wait_event", f.mpv_wait_event) &&
      library.resolve("mpv_set_wakeup_callback", f.mpv_set_wakeup_callback) &&
      library.resolve("mpv_hook_add", f.mpv_hook_add) &&
      library.resolve("mpv_hook_continue", f.mpv_hook_continue) &&
      library.resolve("mpv_stream_cb_add_ro", f.mpv_stream_cb_add_ro) &&
      library.resolve("mpv_render_context_create", f.mpv_render_context_create) &&
      library.resolve("mpv_render_context_set_update_callback", f.mpv_render_context_set_update_callback) &&
      library.resolve("mpv_render_context_update", f.mpv_render_context_update) &&
      library.resolve("mpv_render_context_render", f.mpv_render_context_render) &&
      library.resolve("mpv_render_context_free", f.mpv_render_context_free);
  return library;
}

// The program's libmpv and its functions.
struct ProgramMpv {
  ProgramMpv() : library(openMpv(kMpvLibraryFile, functions)) {
    library.reportIfUnusable(kMpvLibraryFile);
    // This still runs inside the initialisation of the static in programMpv(), so nothing called
    // from here may come back through programMpv() or one of the mpv_ functions below.
    if (library.usable()) {
      quietAudioLibrariesOf(library);
    }
  }

  // Must stay declared before `library`: members are initialised in the order of declaration, and
  // the null defaults of this table would otherwise overwrite the pointers openMpv() has just
  // stored.
  MpvFunctions functions;  // filled while `library` is opened
  LazyLibrary library;
};

// Never destroyed: an abandoned engine's threads may still call libmpv while the process ends.
const ProgramMpv& programMpv() {
  // The language runs this initialisation once, even if several threads arrive together; the
  // others wait until the library is open and its table filled. After that the table is only read,
  // so callers need no lock.
  static const ProgramMpv* const mpv = new ProgramMpv;
  return *mpv;
}

// The functions. Only mpv_create() asks whether libmpv is usable: every other function takes
// something that it, or a call on what it returned, handed out.
const MpvFunctions& loaded() {
  return programMpv().functions;
}

}  // namespace

// Runs the same checks as for the program's own libmpv, but into a table that is thrown away, so
// the functions in use are not touched.
LazyLibrary openMpvLibrary(const char* file) {
  MpvFunctions unused;
  return openMpv(file, unused);
}

// The reference stays valid until the process ends. The first call may take as long as loading the
// library does.
const LazyLibrary& programMpvLibrary() {
  return programMpv().library;
}

extern "C" {

// These definitions carry the names the headers declare, so the program's calls, those of the
// deleters in mpv_handle.h included, arrive here. The call through loaded() uses the table's
// pointer, not this function again.
mpv_handle* mpv_create(void) {
  return programMpvLibrary().usable() ? loaded().mpv_create() : nullptr;
}

void mpv_free(void* data) {
  // Without this test, freeing null while libmpv is unusable could call through a null pointer.
  if (data != nullptr) {  // libmpv's own accepts null
    loaded().mpv_free(data);
  }
}

// The status is passed on unchanged, here and below: resultOfMpvError() later turns -5 into
// kMpvErrorBase + 5, and zero or more into kResultOk.
int mpv_initialize(mpv_handle* ctx) {
  return loaded().mpv_initialize(ctx);
}

// An MpvHandle that holds null, as after a failed mpv_create(), does not get here: unique_ptr
// skips its deleter for null.
void mpv_terminate_destroy(mpv_handle* ctx) {
  loaded().mpv_terminate_destroy(ctx);
}

int mpv_set_option(mpv_handle* ctx, const char* name, mpv_format format, void* data) {
  return loaded().mpv_set_option(ctx, name, format, data);
}

int mpv_set_option_string(mpv_handle* ctx, const char* name, const char* data) {
  return loaded().mpv_set_option_string(ctx, name, data);
}

int mpv_set_property(mpv_handle* ctx, const char* name, mpv_format format, void* data) {
  return loaded().mpv_set_property(ctx, name, format, data);
}

int mpv_set_property_string(mpv_handle* ctx, const char* name, const char* data) {
  return loaded().mpv_set_property_string(ctx, name, data);
}

int mpv_set_property_async(mpv_handle* ctx, uint64_t reply_userdata, const char* name, mpv_format format,
                           void* data) {
  return loaded().mpv_set_property_async(ctx, reply_userdata, name, format, data);
}

int mpv_get_property(mpv_handle* ctx, const char* name, mpv_format format, void* data) {
  return loaded().mpv_get_property(ctx, name, format, data);
}

// The caller owns the returned text and must give it back through mpv_free(), which MpvString
// does; it is null on failure.
char* mpv_get_property_string(mpv_handle* ctx, const char* name) {
  return loaded().mpv_get_property_string(ctx, name);
}

int mpv_get_property_async(mpv_handle* ctx, uint64_t reply_userdata, const char* name, mpv_format format) {
  return loaded().mpv_get_property_async(ctx, reply_userdata, name, format);
}

int mpv_command(mpv_handle* ctx, const char** args) {
  return loaded().mpv_command(ctx, args);
}

int mpv_command_async(mpv_handle* ctx, uint64_t reply_userdata, const char** args) {
  return loaded().mpv_command_async(ctx, reply_userdata, args);
}

int mpv_observe_property(mpv_handle* ctx, uint64_t reply_userdata, const char* name, mpv_format format) {
  return loaded().mpv_observe_property(ctx, reply_userdata, name, format);
}

// The event belongs to libmpv and lasts only until the next wait on the same handle: copy what is
// needed and do not free it.
mpv_event* mpv_wait_event(mpv_handle* ctx, double timeout) {
  return loaded().mpv_wait_event(ctx, timeout);
}

// libmpv may run `cb` on any of its threads, and `cb` must not call back into libmpv; it should
// only wake the thread that waits for events.
void mpv_set_wakeup_callback(mpv_handle* ctx, void (*cb)(void* d), void* d) {
  loaded().mpv_set_wakeup_callback(ctx, cb, d);
}

int mpv_hook_add(mpv_handle* ctx, uint64_t reply_userdata, const char* name, int priority) {
  return loaded().mpv_hook_add(ctx, reply_userdata, name, priority);
}

// libmpv holds playback at a hook until this is called with the id from the hook's event, so each
// hook event needs its answer, on error paths too.
int mpv_hook_continue(mpv_handle* ctx, uint64_t id) {
  return loaded().mpv_hook_continue(ctx, id);
}

int mpv_stream_cb_add_ro(mpv_handle* ctx, const char* protocol, void* user_data,
                         mpv_stream_cb_open_ro_fn open_fn) {
  return loaded().mpv_stream_cb_add_ro(ctx, protocol, user_data, open_fn);
}

int mpv_render_context_create(mpv_render_context** res, mpv_handle* ctx, mpv_render_param* params) {
  return loaded().mpv_render_context_create(res, ctx, params);
}

void mpv_render_context_set_update_callback(mpv_render_context* ctx, mpv_render_update_fn callback,
                                            void* callback_ctx) {
  loaded().mpv_render_context_set_update_callback(ctx, callback, callback_ctx);
}

uint64_t mpv_render_context_update(mpv_render_context* ctx) {
  return loaded().mpv_render_context_update(ctx);
}

int mpv_render_context_render(mpv_render_context* ctx, mpv_render_param* params) {
  return loaded().mpv_render_context_render(ctx, params);
}

// Has to run while the core still exists, hence before mpv_terminate_destroy() on the handle the
// context was created with.
void mpv_render_context_free(mpv_render_context* ctx) {
  loaded().mpv_render_context_free(ctx);
}

}  // extern "C"
