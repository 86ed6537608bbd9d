// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The German text of each of MpvBackend's result codes; "Unbekannter Fehler-Code" when none
// fits. `soundFont` is named by the SoundFont errors.
QString mpvBackendErrorText(int code, const QString& soundFont);
