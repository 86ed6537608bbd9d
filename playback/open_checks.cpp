// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/open_checks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFileInfo>
#include <QList>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <deque>

#include "playback/file_name.h"
#include "playback/local_playlist.h"
#include "playback/mpv_backend.h"
#include "playback/multimedia_movie.h"
#include "playback/reference_file.h"
#include "playback/regular_file.h"
#include "playback/sound_font.h"
#include "playback/stalled_shares.h"
#include "playback/still_picture.h"

namespace {

int midiResult(MidiError error) {
  switch (error) {
    case MidiError::None:
      return MediaBackend::kResultOk;
    case MidiError::NotMidi:
      return MpvBackend::kMpvErrorBase - MPV_ERROR_UNKNOWN_FORMAT;
    case MidiError::Damaged:
      return MpvBackend::kErrorMidiDamaged;
    case MidiError::NoTracks:
      return MpvBackend::kErrorMidiNoTracks;
    case MidiError::TimeBase:
      return MpvBackend::kErrorMidiTimeBase;
    case MidiError::TooLarge:
      return MpvBackend::kErrorMidiTooLarge;
    case MidiError::Unreadable:
      return MpvBackend::kErrorMidiUnreadable;
  }
  return MpvBackend::kErrorMidiUnreadable;
}

}  // namespace

// Permissions are asked of the system (stat, then an open that does not block), so a folder
// that may not be entered and a file that may not be read say so, for root too, whom the
// system lets through.
int checkName(const QByteArray& path) {
  struct stat info {};
  if (path.contains('\0') || ::stat(path.constData(), &info) != 0) {
    return errno == EACCES ? MpvBackend::kErrorAccessDenied : MpvBackend::kErrorFileNotFound;
  }
  if (S_ISDIR(info.st_mode)) {
    return MpvBackend::kErrorIsDirectory;
  }
  if (!S_ISREG(info.st_mode)) {
    return MpvBackend::kErrorNotAFile;  // reading a pipe or a device could block forever
  }
  const int file = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (file < 0) {
    return errno == EACCES || errno == EPERM ? MpvBackend::kErrorAccessDenied
                                             : MpvBackend::kErrorFileNotFound;
  }
  ::close(file);
  return MediaBackend::kResultOk;
}

bool walkToFile(const QByteArray& path, ReadWatch& reads, qint64 stallBoundMs) {
  // As the kernel's own limit on links followed in one lookup.
  constexpr int kMaxLinks = 40;
  const stalled_shares::MountTable mounts = stalled_shares::MountTable::current();
  std::deque<QByteArray> ahead;
  for (const QByteArray& part : path.split('/')) {
    ahead.push_back(part);
  }
  QByteArray reached;  // "" is the root; no symbolic link in it
  int links = 0;
  while (!ahead.empty()) {
    const QByteArray part = ahead.front();
    ahead.pop_front();
    if (part.isEmpty() || part == ".") {
      continue;
    }
    if (part == "..") {
      reached.truncate(std::max<qsizetype>(reached.lastIndexOf('/'), 0));
      continue;
    }
    const QByteArray next = reached + '/' + part;
    const QByteArray share = mounts.shareOf(next);
    if (stalled_shares::isStalled(share, stallBoundMs)) {
      return false;
    }
    reads.setShare(share);
    struct stat info {};
    if (::lstat(next.constData(), &info) != 0) {
      return true;
    }
    if (!S_ISLNK(info.st_mode)) {
      reached = next;
      continue;
    }
    QByteArray target(qsizetype(info.st_size > 0 ? info.st_size : PATH_MAX), '\0');
    const ssize_t size = ::readlink(next.constData(), target.data(), size_t(target.size()));
    if (size <= 0 || ++links > kMaxLinks) {
      return true;
    }
    target.truncate(size);
    if (target.startsWith('/')) {
      reached.clear();
    }
    const QList<QByteArray> parts = target.split('/');
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
      ahead.push_front(*it);
    }
  }
  return true;
}

OpenCheck checkBeforeOpen(const QString& path, qint64 maxPicturePixels, ReadWatch& reads,
                          qint64 stallBoundMs) {
  OpenCheck check;
  if (!walkToFile(fileNameBytes(path), reads, stallBoundMs)) {
    check.result = MediaBackend::kResultFileLost;
    return check;
  }
  if (const int checked = checkName(fileNameBytes(path)); checked != MediaBackend::kResultOk) {
    check.result = checked;
    return check;
  }
  // Playlists and other references are known by their content, whatever their name; only a
  // local M3U playlist plays (its first local entry), an HLS index included in the refusal.
  if (const std::optional<ReferenceKind> reference = referenceKindOfFile(path)) {
    check.result = MpvBackend::kErrorReferenceBase + int(*reference);
    return check;
  }
  // The name stays the playlist the user chose; only what loads is its entry.
  check.media = path;
  if (isLocalPlaylist(path)) {
    const std::optional<QString> entry = firstPlayableEntry(path);
    if (!entry) {
      check.result = MpvBackend::kErrorEmptyPlaylist;
      return check;
    }
    check.media = *entry;
    if (!walkToFile(fileNameBytes(check.media), reads, stallBoundMs)) {
      check.result = MediaBackend::kResultFileLost;
      return check;
    }
    if (const int checked = checkName(fileNameBytes(check.media)); checked != MediaBackend::kResultOk) {
      check.result = checked;
      return check;
    }
  }
  if (isMultimediaMovie(check.media)) {
    check.result = MpvBackend::kErrorMultimediaMovie;
    return check;
  }
  if (const std::optional<QSize> picture = stillPictureSizeOfFile(check.media);
      picture && qint64(picture->width()) * picture->height() > maxPicturePixels) {
    check.result = MpvBackend::kErrorPictureTooLarge;
    return check;
  }
  check.share = reads.share();
  // A MIDI file plays as the synthesizer's sound: its song is read here.
  check.midi = isMidiFile(check.media);
  if (check.midi) {
    check.soundFont = soundFontPath();
    if (!QFileInfo(check.soundFont).isFile()) {
      check.result = MpvBackend::kErrorSoundFontMissing;
      return check;
    }
    MidiParseResult parsed = readMidiFile(check.media);
    check.result = midiResult(parsed.error);
    check.song = std::move(parsed.song);
    return check;
  }
  constexpr qint64 kHeadBytes = 64 * 1024;
  check.content = contentEndOf(readRegularFileHead(check.media, kHeadBytes).value_or(QByteArray()));
  return check;
}
