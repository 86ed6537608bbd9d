// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>
#include <optional>

// The size a still picture declares in its header (PNG, JPEG, GIF, BMP, WebP), whatever the
// file is called. The engine reads such a file as a one-frame video and decodes that frame
// while it probes the file, before any limit of the decoders applies; a picture bomb (a small
// file that declares 16 000 x 16 000 pixels) is refused by this size first.
// Empty when the bytes start no picture of these kinds or its size is not in them.
std::optional<QSize> stillPictureSize(const QByteArray& head);
// The same for the start of the file at `path` (read only if it is a regular file).
std::optional<QSize> stillPictureSizeOfFile(const QString& path);
