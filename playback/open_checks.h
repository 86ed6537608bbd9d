// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include "playback/midi_file.h"

// What the looks at a file before it is opened found: whether it may be opened and, if so, what
// the engine loads.
struct OpenCheck {
  int result = 0;  // a MediaBackend / MpvBackend result code; 0: the file may be opened
  QString media;   // the file that loads: a playlist's entry, otherwise the file itself
  bool midi = false;
  QString soundFont;  // for a MIDI file: the SoundFont it plays with (named by its errors)
  MidiSong song;      // for a MIDI file: the song, read
};

// Every look at `path` (a clean absolute path) before the engine may load it, in this order:
// the name (a readable regular file), references by content (playlists and stream descriptions
// are refused, a local M3U playlist gives its first local entry), Multimedia Movie files, the
// size a still picture declares (larger than `maxPicturePixels` is refused), and a MIDI file
// read into its song.
//
// It reads the user's file, which may sit on a share that stops answering: call it where a
// read that never returns cannot hold the user-interface thread (bounded_work). Any thread.
OpenCheck checkBeforeOpen(const QString& path, qint64 maxPicturePixels);

// What the name is, by a look that reads nothing of it: 0 for a readable regular file.
int checkName(const QByteArray& path);
