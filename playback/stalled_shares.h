// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <memory>
#include <utility>
#include <vector>

#include "playback/file_stream.h"

// The file systems on which a read of a user's file stopped answering, for as long as whatever
// was left caught in that read (an abandoned engine, a look at the file before an open) still
// waits for it. A further open of a file there is refused at once instead of leaving one more
// engine and its threads behind with every attempt: what stalls can cost is one abandoned
// engine (or look) per stalled file system. When the share answers again, the reads return,
// what waited for them ends, and the file system counts as answering again.
//
// A file system is named by its device in the mount table (major:minor), found from a path
// without touching the file system itself (a look at a stalled share would hang the looker).
//
// Any thread: the looks before an open ask from their own threads.
namespace stalled_shares {

// The process's mount table, read once.
class MountTable {
 public:
  static MountTable current();
  // The device of the mounted file system that holds `path`, an absolute path whose folders
  // are no symbolic links (the longest mount point that is a prefix of it). Empty when the
  // table could not be read.
  QByteArray shareOf(const QByteArray& path) const;

 private:
  std::vector<std::pair<QByteArray, QByteArray>> mounts_;  // mount point, device; in table order
};

// Work was left caught in the reads that `reads` watches, on the file system its share() names.
// It counts while the watch lives (the stream or the look that owns it still exists) and a
// read is under way.
void leave(const std::shared_ptr<const ReadWatch>& reads);

// Whether something left on `share` waits for a read that has not returned for `boundMs`.
bool isStalled(const QByteArray& share, qint64 boundMs);

}  // namespace stalled_shares
