// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/error_texts.h"

#include "playback/media_device_error.h"
#include "playback/mpv_backend.h"
#include "playback/reference_file.h"

// Turns a numeric result code into a German sentence. One table joins three ranges of codes: the
// backend's own, one code per listed ReferenceKind counted from kErrorReferenceBase, and libmpv's
// errors counted from kMpvErrorBase. The two SoundFont codes are answered before the table is
// searched, because their sentence has to name the file. A code without an entry falls through to
// kUnknownErrorText, so a new result code needs an entry here to get a text of its own. Nothing is
// changed between calls.
QString mpvBackendErrorText(int code, const QString& soundFont) {
  using B = MpvBackend;
  // Plain members keep this a literal type, so the table can be constexpr and costs nothing to
  // build at run time; a QString is made just for the text that is picked.
  struct Text {
    // The complete code with its base applied, since the search compares it directly with the
    // argument.
    int code;
    // UTF-8, as the umlauts need; no placeholder such as %1 may stand here, because the search
    // returns the text without calling arg().
    const char* text;
  };
  // libmpv's error codes are negative, so subtracting one counts upwards from the base:
  // MPV_ERROR_NOMEM is -2 and is found at kMpvErrorBase + 2. A reference kind is added to its base
  // instead. The ranges must not overlap: the compiler accepts the same code twice, and the search
  // would then show the first entry's text.
  static constexpr Text kTexts[] = {
      {B::kResultNoDevice, kNoDeviceOpenText},
      {B::kResultUnsupportedTimeFormat, "Das Zeitformat wird nicht unterstützt."},
      {B::kResultNoVideo, "Die Mediendatei enthält kein Bild."},
      {B::kErrorEngine, "Die Wiedergabe-Bibliothek konnte nicht gestartet werden."},
      {B::kErrorNoFileName, "Es wurde kein Dateiname angegeben."},
      {B::kErrorFileNotFound, "Die angegebene Datei wurde nicht gefunden. Pfad und Dateinamen überprüfen."},
      {B::kErrorIsDirectory, "Der angegebene Name bezeichnet ein Verzeichnis, keine Datei."},
      {B::kErrorNotAFile, "Der angegebene Name bezeichnet keine gewöhnliche Datei."},
      {B::kErrorTimeout, "Die Datei konnte nicht rechtzeitig geladen werden."},
      {B::kErrorReference,
       "Die Datei verweist nur auf andere Medien; solche Verweise werden nicht verfolgt."},
      {B::kErrorEmptyPlaylist, "Die Wiedergabeliste enthält keinen abspielbaren Eintrag."},
      {B::kErrorMultimediaMovie, "Multimedia-Movie-Dateien (MMM) werden nicht unterstützt."},
      {B::kResultFileLost,
       "Die Datei antwortet nicht mehr (ihre Daten kommen nicht an); die Wiedergabe wurde abgebrochen."},
      {B::kResultOutputLost, "Die Audioausgabe wurde unterbrochen; die Wiedergabe wurde angehalten."},
      {B::kErrorSeekPending, "Die Suche nach der Position ist noch nicht abgeschlossen."},
      {B::kErrorAccessDenied, "Der Zugriff auf die Datei wurde verweigert. Die Zugriffsrechte überprüfen."},
      {B::kErrorPictureTooLarge, "Das Bild der Datei ist zu groß, um es wiederzugeben."},
      {B::kErrorNoMediaData, "Die Datei enthält keine abspielbaren Daten."},
      {B::kErrorSampleRate, "Die Abtastrate der Tonspur ist zu niedrig, um sie wiederzugeben."},
      {B::kErrorSoundDamaged, "Die Tonspur der Datei ist beschädigt oder wird nicht unterstützt."},
      {B::kErrorReferenceBase + int(ReferenceKind::kPls),
       "Die Datei ist eine PLS-Wiedergabeliste. Quorvi folgt ihren Verweisen nicht."},
      {B::kErrorReferenceBase + int(ReferenceKind::kAsx),
       "Die Datei ist eine ASX-Wiedergabeliste. Quorvi folgt ihren Verweisen nicht."},
      {B::kErrorReferenceBase + int(ReferenceKind::kWpl),
       "Die Datei ist eine WPL-Wiedergabeliste. Quorvi folgt ihren Verweisen nicht."},
      {B::kErrorReferenceBase + int(ReferenceKind::kAsfReference),
       "Die Datei ist ein ASF-Verweis auf andere Medien. Quorvi folgt solchen Verweisen nicht."},
      {B::kErrorReferenceBase + int(ReferenceKind::kHls),
       "Die Datei ist eine HLS-Wiedergabeliste (Streaming-Index). Quorvi folgt ihren Verweisen nicht."},
      {B::kErrorReferenceBase + int(ReferenceKind::kEdl),
       "Die Datei ist eine Schnittliste (EDL). Quorvi folgt ihren Verweisen nicht."},
      {B::kErrorReferenceBase + int(ReferenceKind::kCue),
       "Die Datei ist ein Cue-Sheet. Quorvi folgt ihren Verweisen nicht."},
      {B::kErrorReferenceBase + int(ReferenceKind::kFfconcat),
       "Die Datei ist eine ffconcat-Liste. Quorvi folgt ihren Verweisen nicht."},
      {B::kErrorReferenceBase + int(ReferenceKind::kSdp),
       "Die Datei ist eine Sitzungsbeschreibung (SDP) eines Netzwerk-Streams. Quorvi folgt ihr nicht."},
      {B::kErrorMidiDamaged, "Die MIDI-Datei ist beschädigt."},
      {B::kErrorMidiNoTracks, "Die MIDI-Datei enthält keine Spur."},
      {B::kErrorMidiTimeBase, "Die MIDI-Datei gibt keine gültige Zeitbasis an."},
      {B::kErrorMidiTooLarge, "Die MIDI-Datei ist zu groß."},
      {B::kErrorMidiUnreadable, "Die MIDI-Datei konnte nicht gelesen werden."},
      {B::kMpvErrorBase - MPV_ERROR_NOMEM, "Nicht genügend Arbeitsspeicher."},
      {B::kMpvErrorBase - MPV_ERROR_INVALID_PARAMETER, "Ungültiger Parameter."},
      {B::kMpvErrorBase - MPV_ERROR_PROPERTY_UNAVAILABLE, "Der Wert ist zurzeit nicht verfügbar."},
      {B::kMpvErrorBase - MPV_ERROR_COMMAND, "Der Befehl konnte nicht ausgeführt werden."},
      {B::kMpvErrorBase - MPV_ERROR_LOADING_FAILED, "Die Datei konnte nicht geladen werden."},
      {B::kMpvErrorBase - MPV_ERROR_AO_INIT_FAILED, "Die Audioausgabe konnte nicht gestartet werden."},
      {B::kMpvErrorBase - MPV_ERROR_VO_INIT_FAILED, "Die Videoausgabe konnte nicht gestartet werden."},
      {B::kMpvErrorBase - MPV_ERROR_NOTHING_TO_PLAY, "Die Datei enthält weder Audio- noch Videodaten."},
      {B::kMpvErrorBase - MPV_ERROR_UNKNOWN_FORMAT, "Das Dateiformat wurde nicht erkannt."},
      {B::kMpvErrorBase - MPV_ERROR_UNSUPPORTED, "Die Datei wird nicht unterstützt."},
      // What libmpv reports when a file it had opened could not be played, for no reason it
      // names (a damaged stream, mostly).
      {B::kMpvErrorBase - MPV_ERROR_GENERIC, "Die Datei konnte nicht wiedergegeben werden."},
  };
  // These two have no entry in the table, so without this branch they would end as unknown errors.
  if (code == B::kErrorSoundFontMissing || code == B::kErrorSoundFontUnreadable) {
    const char* text = code == B::kErrorSoundFontMissing
                           ? "Die SoundFont-Datei %1 wurde nicht gefunden."
                           : "Die SoundFont-Datei %1 konnte nicht geladen werden.";
    // fromUtf8() comes first so that arg() works on decoded characters; the file name goes in
    // afterwards, and a %1 inside the name itself is not replaced again.
    return QString::fromUtf8(text).arg(soundFont);
  }
  // A linear search is enough for a short table, and its entries need no particular order.
  for (const Text& text : kTexts) {
    if (text.code == code) {
      return QString::fromUtf8(text.text);
    }
  }
  // Also reached by a ReferenceKind or a libmpv error that was not given an entry above.
  return QString::fromUtf8(kUnknownErrorText);
}
