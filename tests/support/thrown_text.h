// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <functional>

#include "playback/media_device_error.h"

// The text of the MediaDeviceError that `operation` throws (what the error box would show);
// empty when it throws none.
inline QString thrownText(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const MediaDeviceError& error) {
    return error.message();
  }
  return {};
}
