// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Files that hold no media of their own but name other media: playlists, stream descriptions and
// edit lists. Quorvi plays local files only and follows none of them (only its own M3U reading
// picks a local entry, see local_playlist.h); such a file is recognised by its content, whatever
// its name, so the user is told what it is rather than "format not recognised".
enum class ReferenceKind {
  kPls,           // "[playlist]" with FileN= entries
  kAsx,           // Advanced Stream Redirector (XML, <asx>)
  kWpl,           // Windows Media playlist (<?wpl …?>, <smil>)
  kAsfReference,  // "[Reference]" with RefN= entries
  kHls,           // HTTP Live Streaming index (#EXTM3U with #EXT-X- tags)
  kEdl,           // the engine's own edit list ("# mpv EDL v0")
  kCue,           // cue sheet (FILE and TRACK commands)
  kFfconcat,      // "ffconcat version 1.0"
  kSdp,           // Session Description Protocol (a network stream's description)
};

// The kind of reference in the first bytes of a file; empty when the bytes look like none.
std::optional<ReferenceKind> referenceKindOf(const QByteArray& head);
// The same for the file at `path` (read only if it is a regular file).
std::optional<ReferenceKind> referenceKindOfFile(const QString& path);
