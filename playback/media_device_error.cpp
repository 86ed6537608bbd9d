// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/media_device_error.h"

// Stores the text twice: as UTF-8 for what(), as QString for message().
MediaDeviceError::MediaDeviceError(const QString& message)
    : std::runtime_error(message.toStdString()), message_(message) {}
