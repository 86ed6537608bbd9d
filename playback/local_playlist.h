// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <optional>

// Local M3U playlists (".m3u", ".m3u8"): the open dialog lists them with the video files. The
// engine never follows a reference itself; a playlist plays its first entry that names an
// existing local regular file, and nothing it names is fetched from the network.

// The longest playlist read; the rest of a larger file is ignored.
inline constexpr qint64 kMaxPlaylistBytes = 8 * 1024 * 1024;

// Whether `path` is taken as a playlist: by its name (".m3u" or ".m3u8", in any case) or, for
// any other name, by its first line "#EXTM3U" (an optional UTF-8 byte order mark before it).
// Only a regular file can be a playlist.
bool isLocalPlaylist(const QString& path);

// The first entry of the playlist `playlistPath` that names an existing local regular file, as
// a clean absolute path. Entries are paths (a relative one counts from the playlist's folder) or
// file URLs (percent-encoded, host empty or "localhost"). Skipped: blank lines, lines starting
// with "#" (comments and #EXT… tags), URLs of any other scheme (never contacted), names of
// missing files, directories, FIFOs, devices and sockets, the playlist itself and any other
// playlist by name (playlists do not nest). Lines may end in CRLF; a line that is not valid
// UTF-8 is read as Latin-1. Only the playlist is read; candidates are only looked up (stat).
// Empty when no entry qualifies or the playlist is not a readable regular file.
std::optional<QString> firstPlayableEntry(const QString& playlistPath);
