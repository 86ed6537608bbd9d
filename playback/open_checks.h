// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include "playback/content_end.h"
#include "playback/file_stream.h"
#include "playback/midi_file.h"

// What the looks at a file before it is opened found: whether it may be opened and, if so, what
// the engine loads.
struct OpenCheck {
  int result = 0;  // a MediaBackend / MpvBackend result code; 0: the file may be opened
  QString media;   // the file that loads: a playlist's entry, otherwise the file itself
  bool midi = false;
  QString soundFont;   // for a MIDI file: the SoundFont it plays with (named by its errors)
  MidiSong song;       // for a MIDI file: the song, read
  QByteArray share;    // the file system that holds `media` (stalled_shares.h)
  ContentEnd content;  // where the content of `media` ends (content_end.h)
};

// Every look at `path` (a clean absolute path) before the engine may load it, in this order:
// the way to it (a file system where an earlier read has not returned for `stallBoundMs` is not
// entered: kResultFileLost), the name (a readable regular file), references by content
// (playlists and stream descriptions are refused, a local M3U playlist gives its first local
// entry), Multimedia Movie files, the size a still picture declares (larger than
// `maxPicturePixels` is refused), a MIDI file read into its song, and where the file's content
// ends.
//
// It reads the user's file, which may sit on a share that stops answering: call it where a
// read that never returns cannot hold the user-interface thread (bounded_work). `reads` tells
// on which file system the look is under way. Any thread.
OpenCheck checkBeforeOpen(const QString& path, qint64 maxPicturePixels, ReadWatch& reads,
                          qint64 stallBoundMs);

// Follows `path` (absolute) folder by folder and through symbolic links as the system does,
// telling `reads` the file system of each step before it is taken. A step onto a file system
// where an earlier read has not returned for `stallBoundMs` is not taken: false. Stops quietly
// where the path does not lead on (what is missing is the name check's to say).
bool walkToFile(const QByteArray& path, ReadWatch& reads, qint64 stallBoundMs);

// What the name is, by a look that reads nothing of it: 0 for a readable regular file.
int checkName(const QByteArray& path);
