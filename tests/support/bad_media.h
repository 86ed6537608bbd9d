// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>

// Media that is valid but awkward, written for the bad-input tests and benchmarks. Each writer
// creates `dir/name` and returns the full path (empty when a needed program is missing).

// A Matroska file with a sine tone whose header gives no duration (written by ffmpeg to a pipe,
// so it could not go back to fill in the length and the cues).
QString writeMatroskaWithoutDuration(const QString& dir, const QString& name, double seconds);

// A PNG that declares `width` x `height` pixels, all black, compressed to a few hundred
// kilobytes: decoded, every frame of it holds width * height * 3 bytes and more.
QString writePictureBomb(const QString& dir, const QString& name, int width, int height);

// An MP3 tone of `seconds` followed by `zeroBytes` bytes of zeros that take no disk space (a
// sparse file), with a few frames of the tone every 8 MiB among them: no reader can tell the
// zeros from a long stream with gaps, so the length stays the engine's estimate from the size,
// and the engine scans the zeros for frames when it seeks into them.
QString writeMp3WithSparseTail(const QString& dir, const QString& name, double seconds, qint64 zeroBytes);

// Extends the file at `path` by `zeroBytes` zero bytes: written out, or as a hole that takes no
// disk space (`sparse`). False when the file could not be extended.
bool appendZeros(const QString& path, qint64 zeroBytes, bool sparse);

// An ASF file (WMA, or WMV `withVideo`) of 2 s whose sound header is damaged as `damage` says.
// Empty when ffmpeg is missing.
enum class AsfDamage { kNoChannels, kUnknownCodec, kHugeSampleRate };
QString writeAsfWithDamagedSound(const QString& dir, const QString& name, AsfDamage damage, bool withVideo);

// A QuickTime file of 2 s of sound whose samples are in another file: its data reference is an
// alias to a file that does not exist, and it carries no sample data itself. Empty when ffmpeg
// is missing.
QString writeMovWithExternalData(const QString& dir, const QString& name);

// Whether the process's resident memory is the program's own: under AddressSanitizer it is not
// (freed memory waits in quarantine, and every byte has its shadow), and memory bounds are not
// checked there.
#ifdef __SANITIZE_ADDRESS__
inline constexpr bool kResidentMemoryIsTheProgramsOwn = false;
#else
inline constexpr bool kResidentMemoryIsTheProgramsOwn = true;
#endif

// The process's peak resident memory since the last resetPeakResidentBytes(), in bytes (0 when
// the kernel does not tell).
qint64 peakResidentBytes();
// The process's resident memory now, in bytes (0 when the kernel does not tell).
qint64 residentBytes();
void resetPeakResidentBytes();
