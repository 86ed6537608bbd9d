// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/lazy_library.h"

#include <dlfcn.h>

#include <QtDebug>

// Wraps dlopen, dlsym and dlclose so that handle and error text agree: open() and refuse() leave a
// null handle only together with a reason, and usable() needs to look at the handle alone.
LazyLibrary LazyLibrary::open(const char* file) {
  LazyLibrary library;
  library.handle_ = dlopen(file, RTLD_NOW | RTLD_LOCAL);
  if (library.handle_ == nullptr) {
    // Reading dlerror() clears it, so the one result is kept and tested.
    const char* why = dlerror();
    library.error_ = why != nullptr ? QString::fromLocal8Bit(why)
                                    : QStringLiteral("%1 was not opened").arg(QLatin1String(file));
  }
  return library;
}

void* LazyLibrary::symbol(const char* name) const {
  return handle_ != nullptr ? dlsym(handle_, name) : nullptr;
}

void LazyLibrary::refuse(const QString& why) {
  if (handle_ != nullptr) {
    dlclose(handle_);
    handle_ = nullptr;
  }
  error_ = why;
}

void LazyLibrary::reportIfUnusable(const char* file) const {
  if (!usable()) {
    qWarning("quorvi: %s cannot be used: %s", file, qUtf8Printable(error_));
  }
}
