// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <optional>

// Where a file's content ends when the file goes on past it (a copy padded with zeros, a
// download whose space was reserved ahead). What follows the content is never handed to the
// engine: it could only cost time and memory.
//
// A WAV file's RIFF header declares its size. FFmpeg's WAV reader walks whatever follows the
// sound in search of more chunks, eight bytes at a time: 64 MiB of zeros take ten seconds.
//
// A raw MPEG video stream declares no end, and its parser gathers bytes until the next start
// code: a run of zeros becomes one picture as large as the run, gigabytes in memory. No coded
// picture holds a megabyte of zero bytes, so the content ends where such a run begins.
struct ContentEnd {
  std::optional<qint64> declared;  // the end the container declares, when it covers the data
  bool atZeroRun = false;          // the content ends where a long run of zero bytes begins
};

// What the first bytes of a file (`head`, a few KiB) tell of where its content ends.
ContentEnd contentEndOf(const QByteArray& head);

// Follows the reads of a file in order and notices a run of kRunBytes zero bytes.
class ZeroRunWatch {
 public:
  static constexpr qint64 kRunBytes = 1024 * 1024;

  // Notes `size` bytes read at `offset`. Once a run of zeros is kRunBytes long: where it began,
  // the end of the content. A read that does not follow the previous one starts afresh.
  std::optional<qint64> note(qint64 offset, const char* data, qint64 size);

 private:
  qint64 runStart_ = -1;  // where the run of zeros at the end of the reads began; -1: none
  qint64 readEnd_ = -1;   // where the last read ended
};
