// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/stalled_shares.h"

#include <QFile>
#include <QList>
#include <algorithm>
#include <vector>

namespace stalled_shares {
namespace {

std::mutex gMutex;
std::vector<std::weak_ptr<const ReadWatch>> gLeft;  // guarded by gMutex

// The mount table escapes blanks, tabs, newlines and backslashes in paths as \ooo.
QByteArray unescapedMountPoint(const QByteArray& field) {
  QByteArray path;
  path.reserve(field.size());
  for (qsizetype i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      bool ok = false;
      const int code = field.mid(i + 1, 3).toInt(&ok, 8);
      if (ok && code < 256) {
        path += char(code);
        i += 3;
        continue;
      }
    }
    path += field[i];
  }
  return path;
}

bool holds(const QByteArray& mountPoint, const QByteArray& path) {
  if (mountPoint == "/") {
    return path.startsWith('/');
  }
  return path == mountPoint || (path.startsWith(mountPoint) && path[mountPoint.size()] == '/');
}

// Drops what has ended or returned. Called with gMutex held.
void prune() {
  std::erase_if(gLeft, [](const std::weak_ptr<const ReadWatch>& left) {
    const std::shared_ptr<const ReadWatch> reads = left.lock();
    return reads == nullptr || reads->pendingFor(ReadWatch::now()) == 0;
  });
}

}  // namespace

MountTable MountTable::current() {
  MountTable table;
  QFile file(QStringLiteral("/proc/self/mountinfo"));
  if (!file.open(QIODevice::ReadOnly)) {
    return table;
  }
  // "36 35 98:0 /mnt1 /mnt2 rw,noatime master:1 - ext3 /dev/root rw": the third field is the
  // device, the fifth the mount point.
  for (const QByteArray& line : file.readAll().split('\n')) {
    const QList<QByteArray> fields = line.split(' ');
    if (fields.size() >= 5) {
      table.mounts_.emplace_back(unescapedMountPoint(fields[4]), fields[2]);
    }
  }
  return table;
}

QByteArray MountTable::shareOf(const QByteArray& path) const {
  // Later lines mount over earlier ones at the same place.
  QByteArray device;
  qsizetype longest = -1;
  for (const auto& [mountPoint, mountDevice] : mounts_) {
    if (holds(mountPoint, path) && mountPoint.size() >= longest) {
      longest = mountPoint.size();
      device = mountDevice;
    }
  }
  return device;
}

void leave(const std::shared_ptr<const ReadWatch>& reads) {
  if (reads == nullptr || reads->share().isEmpty()) {
    return;
  }
  const std::lock_guard lock(gMutex);
  prune();
  gLeft.push_back(reads);
}

bool isStalled(const QByteArray& share, qint64 boundMs) {
  const std::lock_guard lock(gMutex);
  prune();
  const qint64 now = ReadWatch::now();
  return std::any_of(gLeft.begin(), gLeft.end(), [&](const std::weak_ptr<const ReadWatch>& left) {
    const std::shared_ptr<const ReadWatch> reads = left.lock();
    return reads != nullptr && reads->share() == share && reads->pendingFor(now) >= boundMs;
  });
}

}  // namespace stalled_shares
