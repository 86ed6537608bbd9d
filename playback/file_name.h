// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Linux file names are bytes; most are UTF-8, but not all. Qt's own conversion (QFile::decodeName)
// replaces every byte that is not valid UTF-8 by U+FFFD, and such a name no longer names the file.
// These two carry any name through a QString unchanged: valid UTF-8 becomes its characters, and
// each byte of an invalid sequence becomes the lone surrogate U+DC80 + (byte - 0x80), which no
// valid UTF-8 can produce. `fileNameBytes(fileNameFromBytes(b)) == b` for every `b`.
QString fileNameFromBytes(QByteArrayView bytes);
// The bytes of a name: characters as UTF-8, the escaped bytes as themselves.
QByteArray fileNameBytes(const QString& name);
