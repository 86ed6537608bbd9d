// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <utility>

// The program is not linked against the libraries that play media: libmpv, FFmpeg's (which our
// own looks at a file use) and FluidSynth. Loaded at start they and the two hundred libraries
// they bring (codecs, sound servers' clients, video outputs) took longer to map and bind than
// the whole splash takes to come up, and every library Qt opens later was looked up through
// all of them; a window with no file needs none of them. Each is opened when the program first
// calls one of its functions, and stays open from then on (mpv_library.h, ffmpeg_library.h,
// fluidsynth_library.h).
//
// The program calls the functions as the libraries' headers declare them: for every function it
// calls, a forwarder of the same name passes the call on to the opened library's. A call of a
// function that has no forwarder does not link.
//
// A library that cannot be opened, or is not what the headers describe, is unusable: the calls
// that start a use of it (creating a handle, an allocation) fail as the library's own fail, the
// open that needed it reports the playback library's error, and standard error gets one line
// saying why.

// One opened library, or why it is not usable.
class LazyLibrary {
 public:
  // Opens `file` (a soname, looked up as the dynamic linker looks up the program's libraries, or
  // a path) into a symbol scope of its own, so that none of its symbols or its libraries' can
  // take the place of another's, and binds all of it now, so that a library that cannot be bound
  // fails here rather than in the middle of a call.
  static LazyLibrary open(const char* file);

  LazyLibrary(LazyLibrary&& other) noexcept
      : handle_(std::exchange(other.handle_, nullptr)), error_(std::move(other.error_)) {}
  LazyLibrary& operator=(LazyLibrary&&) = delete;
  LazyLibrary(const LazyLibrary&) = delete;
  LazyLibrary& operator=(const LazyLibrary&) = delete;
  // A usable library stays open: an abandoned engine's threads may still run in it.
  ~LazyLibrary() = default;

  bool usable() const { return handle_ != nullptr; }
  // Why it is not usable: the dynamic linker's message, the missing function, the version found.
  const QString& error() const { return error_; }

  // The address of `name` in the library or the libraries it brought; null when none has it.
  void* symbol(const char* name) const;

  // Finds `name` and keeps it in `slot`; a library without it is given up.
  template <typename Function>
  bool resolve(const char* name, Function& slot) {
    void* found = symbol(name);
    if (found == nullptr) {
      refuse(QStringLiteral("%1 is missing").arg(QLatin1String(name)));
      return false;
    }
    slot = reinterpret_cast<Function>(found);
    return true;
  }

  // Gives the library up (closes it) for the reason `why`.
  void refuse(const QString& why);

  // Says on standard error why the library `file` cannot be used, when it cannot.
  void reportIfUnusable(const char* file) const;

 private:
  LazyLibrary() = default;

  void* handle_ = nullptr;
  QString error_;
};
