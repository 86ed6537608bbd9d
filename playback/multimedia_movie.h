// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Multimedia Movie files (".mmm", RIFF form type "RMMP") are listed by the open dialog, but no
// decoder for them exists here. They are recognised by content, whatever their name, so the
// user learns what the file is instead of reading that its format is unknown.
bool isMultimediaMovie(const QString& path);
