// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/reference_file.h"

#include <QByteArrayView>
#include <QList>
#include <QRegularExpression>

#include "playback/regular_file.h"

namespace {

// Enough for the header of each kind and the first commands of a cue sheet or a description.
constexpr qint64 kHeadBytes = 4096;
constexpr QByteArrayView kUtf8Bom = "\xEF\xBB\xBF";

// The text's lines, trimmed, without blank ones.
QList<QByteArray> lines(QByteArrayView text) {
  QList<QByteArray> result;
  for (const QByteArrayView line : text.toByteArray().split('\n')) {
    const QByteArray trimmed = line.trimmed().toByteArray();
    if (!trimmed.isEmpty()) {
      result.push_back(trimmed);
    }
  }
  return result;
}

bool startsWithNoCase(QByteArrayView text, QByteArrayView prefix) {
  return text.size() >= prefix.size() && text.first(prefix.size()).compare(prefix, Qt::CaseInsensitive) == 0;
}

bool containsNoCase(QByteArrayView text, QByteArrayView part) {
  return text.toByteArray().toLower().contains(part.toByteArray().toLower());
}

// A cue sheet: its commands come one a line; FILE "name" TYPE and TRACK nn MODE are what make one.
bool isCueSheet(const QList<QByteArray>& text) {
  static const QRegularExpression kFile(QStringLiteral("^FILE\\s+.+\\s+\\S+$"),
                                        QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression kTrack(QStringLiteral("^TRACK\\s+\\d+\\s+\\S+$"),
                                         QRegularExpression::CaseInsensitiveOption);
  bool file = false;
  bool track = false;
  for (const QByteArray& line : text) {
    const QString command = QString::fromLatin1(line);
    file = file || kFile.match(command).hasMatch();
    track = track || kTrack.match(command).hasMatch();
  }
  return file && track;
}

// A session description starts with its version line and describes at least one medium.
bool isSessionDescription(const QList<QByteArray>& text) {
  if (text.isEmpty() || text.front() != "v=0") {
    return false;
  }
  for (const QByteArray& line : text) {
    if (line.startsWith("m=")) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::optional<ReferenceKind> referenceKindOf(const QByteArray& head) {
  QByteArrayView text(head);
  if (text.startsWith(kUtf8Bom)) {
    text = text.sliced(kUtf8Bom.size());
  }
  // Binary media (a NUL in the head) is never one of these text formats.
  if (text.contains('\0')) {
    return std::nullopt;
  }
  const QList<QByteArray> all = lines(text);
  if (all.isEmpty()) {
    return std::nullopt;
  }
  const QByteArray& first = all.front();
  if (startsWithNoCase(first, "[playlist]")) {
    return ReferenceKind::kPls;
  }
  if (startsWithNoCase(first, "[reference]")) {
    return ReferenceKind::kAsfReference;
  }
  if (startsWithNoCase(first, "<asx") || (startsWithNoCase(first, "<?xml") && containsNoCase(text, "<asx"))) {
    return ReferenceKind::kAsx;
  }
  if (startsWithNoCase(first, "<?wpl") || startsWithNoCase(first, "<smil")) {
    return ReferenceKind::kWpl;
  }
  if (startsWithNoCase(first, "#EXTM3U") && text.contains("#EXT-X-")) {
    return ReferenceKind::kHls;
  }
  if (first.startsWith("# mpv EDL v0") || first.startsWith("edl://")) {
    return ReferenceKind::kEdl;
  }
  if (startsWithNoCase(first, "ffconcat version")) {
    return ReferenceKind::kFfconcat;
  }
  if (isSessionDescription(all)) {
    return ReferenceKind::kSdp;
  }
  if (isCueSheet(all)) {
    return ReferenceKind::kCue;
  }
  return std::nullopt;
}

std::optional<ReferenceKind> referenceKindOfFile(const QString& path) {
  const std::optional<QByteArray> head = readRegularFileHead(path, kHeadBytes);
  return head ? referenceKindOf(*head) : std::nullopt;
}
