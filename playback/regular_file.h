// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>

// Reads at most `maxBytes` from the start of `path`, only if it is a regular file (symbolic
// links followed). A FIFO, a device or a socket is never read: opening one could block or have
// side effects, so the file is opened without blocking and checked before the first read.
// Empty when the name is not a readable regular file.
std::optional<QByteArray> readRegularFileHead(const QString& path, qint64 maxBytes);
