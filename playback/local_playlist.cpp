// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/local_playlist.h"

#include <sys/stat.h>

#include <QByteArrayView>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>

#include "playback/file_name.h"
#include "playback/regular_file.h"

namespace {

constexpr QByteArrayView kUtf8Bom = "\xEF\xBB\xBF";
constexpr QByteArrayView kExtendedHeader = "#EXTM3U";

bool hasPlaylistName(const QString& path) {
  const QString suffix = QFileInfo(path).suffix();
  return suffix.compare(QLatin1String("m3u"), Qt::CaseInsensitive) == 0 ||
         suffix.compare(QLatin1String("m3u8"), Qt::CaseInsensitive) == 0;
}

QByteArrayView withoutBom(QByteArrayView bytes) {
  return bytes.startsWith(kUtf8Bom) ? bytes.sliced(kUtf8Bom.size()) : bytes;
}

QString decodeLine(QByteArrayView line) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(line);
  return utf8.hasError() ? QString::fromLatin1(line) : text;
}

struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The identity of a regular file, empty for anything else (missing, directory, FIFO, …).
std::optional<FileIdentity> regularFileIdentity(const QString& path) {
  struct stat info {};
  const QByteArray encoded = fileNameBytes(path);
  if (encoded.contains('\0') || ::stat(encoded.constData(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return std::nullopt;
  }
  return FileIdentity{info.st_dev, info.st_ino};
}

// The local path an entry names, or empty when it names none (another scheme, a remote host).
std::optional<QString> entryPath(const QString& entry, const QDir& folder) {
  // A URL scheme (RFC 3986) of two letters or more: "c:" is too short to be one, but no path
  // here starts with a drive letter anyway.
  static const QRegularExpression kScheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.\\-]+):"));
  const QRegularExpressionMatch scheme = kScheme.match(entry);
  if (!scheme.hasMatch()) {
    return QDir::cleanPath(folder.absoluteFilePath(entry));
  }
  if (scheme.captured(1).compare(QLatin1String("file"), Qt::CaseInsensitive) != 0) {
    return std::nullopt;
  }
  const QUrl url(entry, QUrl::StrictMode);
  const QString host = url.host();
  if (!url.isValid() ||
      (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0)) {
    return std::nullopt;  // a file on another machine is reached through the network
  }
  const QString path = url.path(QUrl::FullyDecoded);
  if (!path.startsWith(QLatin1Char('/'))) {
    return std::nullopt;
  }
  return QDir::cleanPath(path);
}

}  // namespace

bool isLocalPlaylist(const QString& path) {
  const std::optional<QByteArray> head = readRegularFileHead(path, kUtf8Bom.size() + kExtendedHeader.size());
  if (!head) {
    return false;
  }
  return hasPlaylistName(path) || withoutBom(*head).startsWith(kExtendedHeader);
}

std::optional<QString> firstPlayableEntry(const QString& playlistPath) {
  const std::optional<QByteArray> content = readRegularFileHead(playlistPath, kMaxPlaylistBytes);
  const std::optional<FileIdentity> self = regularFileIdentity(playlistPath);
  if (!content || !self) {
    return std::nullopt;
  }
  const QDir folder = QFileInfo(playlistPath).absoluteDir();
  QByteArrayView rest = withoutBom(*content);
  // A playlist cut at the size bound ends in part of a line; that part is no name.
  const bool cut = content->size() >= kMaxPlaylistBytes;
  while (!rest.isEmpty()) {
    const qsizetype end = rest.indexOf('\n');
    if (end < 0 && cut) {
      break;
    }
    const QByteArrayView line = end < 0 ? rest : rest.first(end);
    rest = end < 0 ? QByteArrayView() : rest.sliced(end + 1);
    const QString entry = decodeLine(line).trimmed();  // trimming also drops the CR of CRLF
    if (entry.isEmpty() || entry.startsWith(QLatin1Char('#'))) {
      continue;
    }
    const std::optional<QString> path = entryPath(entry, folder);
    if (!path || hasPlaylistName(*path)) {
      continue;
    }
    const std::optional<FileIdentity> identity = regularFileIdentity(*path);
    if (identity && *identity != *self) {
      return path;
    }
  }
  return std::nullopt;
}
