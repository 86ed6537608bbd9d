// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>
#include <algorithm>
#include <cmath>
#include <limits>

#include "playback/mpv_backend.h"

// How the backend turns libmpv's values into its own: seconds into milliseconds (rounded,
// clamped to the 32-bit range), libmpv's error codes into result codes.
inline qint32 mpvMilliseconds(double seconds) {
  const double ms = std::round(seconds * 1000.0);
  return static_cast<qint32>(std::clamp(ms, 0.0, double(std::numeric_limits<qint32>::max())));
}

inline int resultOfMpvError(int error) {
  return error < 0 ? MpvBackend::kMpvErrorBase - error : MediaBackend::kResultOk;
}
