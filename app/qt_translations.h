// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QCoreApplication;
class QTranslator;

// Qt's own texts (the file dialog's labels and buttons, an edit box's context menu, the error
// box's button) in German like the program's own, whatever the user's locale: Qt's German
// catalogue from its translations folder, installed on `app`, which owns it. Returns it, or
// null when the catalogue is missing (Debian: qt6-translations-l10n); Qt's texts then stay
// English.
QTranslator* installGermanQtTexts(QCoreApplication& app);
