// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/bad_media.h"

#include <algorithm>
#include <vector>

#include <zlib.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QProcess>
#include <QStandardPaths>
#include <QtEndian>

#include "tests/support/media_files.h"

namespace {

// Produces awkward media in three ways: ffmpeg encodes it outright, bytes are composed in memory
// and written, or a file that ffmpeg encoded is patched on disk. The patching writers first need a
// sound file, so an empty path from the encoder ends them early. For QuickTime the file is parsed
// into a tree of atoms, edited there and serialized again, which recomputes the sizes. The
// functions at the end read and reset the process's memory figures through Linux's /proc/self.
void appendBe32(QByteArray& out, quint32 value) {
  const quint32 be = qToBigEndian(value);
  out.append(reinterpret_cast<const char*>(&be), sizeof be);
}

// The length counts the data alone, but the CRC covers the type as well, hence the joined `typed`.
// An empty IEND thus has length 0 and takes 12 bytes.
void appendChunk(QByteArray& out, const char* type, const QByteArray& data) {
  appendBe32(out, quint32(data.size()));
  QByteArray typed(type);
  typed += data;
  out += typed;
  appendBe32(out, quint32(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size()))));
}

}  // namespace

QString writeMatroskaWithoutDuration(const QString& dir, const QString& name, double seconds) {
  const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
  if (ffmpeg.isEmpty()) {
    return {};
  }
  const QString path = QDir(dir).absoluteFilePath(name);
  QProcess process;
  // ffmpeg treats the output `-` as a stream it cannot seek in, even though QProcess sends it to a
  // regular file here. Naming the file in the arguments would let ffmpeg go back and fill in the
  // duration.
  process.setStandardOutputFile(path);
  process.start(ffmpeg, {"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                         QStringLiteral("sine=frequency=440:duration=%1").arg(seconds), "-c:a", "pcm_s16le",
                         "-f", "matroska", "-"});
  // False as well when ffmpeg did not start or ran longer than 60 s.
  if (!process.waitForFinished(60000) || process.exitCode() != 0) {
    return {};
  }
  return path;
}

QString writePictureBomb(const QString& dir, const QString& name, int width, int height) {
  QByteArray png("\x89PNG\r\n\x1a\n", 8);
  QByteArray header;
  appendBe32(header, quint32(width));
  appendBe32(header, quint32(height));
  header += char(8);              // bits per sample
  header += char(2);              // RGB
  header += QByteArray(3, '\0');  // deflate, adaptive filters, no interlace
  appendChunk(png, "IHDR", header);
  // The rows (a filter byte and the black pixels each), deflated row by row into one stream.
  z_stream stream{};
  deflateInit(&stream, Z_BEST_COMPRESSION);
  // One row serves for the whole picture, so memory use does not grow with the height: a width of
  // 10000 needs 30001 bytes.
  const QByteArray row(1 + qsizetype(width) * 3, '\0');
  QByteArray compressed;
  QByteArray buffer(64 * 1024, Qt::Uninitialized);
  for (int y = 0; y < height; ++y) {
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(row.constData()));
    stream.avail_in = uInt(row.size());
    // Only the last row may finish the stream; finishing earlier would end it before the remaining
    // rows are in.
    const int flush = y + 1 == height ? Z_FINISH : Z_NO_FLUSH;
    // A full buffer may mean that more output is waiting, so deflate runs again until it leaves
    // room. By then it has taken the whole row and, on the last row, ended the stream.
    do {
      stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
      stream.avail_out = uInt(buffer.size());
      deflate(&stream, flush);
      compressed.append(buffer.constData(), buffer.size() - qsizetype(stream.avail_out));
    } while (stream.avail_out == 0);
  }
  deflateEnd(&stream);
  appendChunk(png, "IDAT", compressed);
  appendChunk(png, "IEND", {});
  return writeTextFile(dir, name, png);
}

QString writeMp3WithSparseTail(const QString& dir, const QString& name, double seconds, qint64 zeroBytes) {
  const QString path = writeToneMp3(dir, name, seconds);
  if (path.isEmpty()) {
    return {};
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadWrite)) {
    return {};
  }
  // 4 KiB from the middle of the tone: a few whole frames (a reader finds their start itself).
  constexpr qint64 kFramesBytes = 4096;
  constexpr qint64 kEvery = 8 * 1024 * 1024;
  // Taken before the file grows: the tail's start and the places of the frames are counted from
  // it.
  const qint64 toneBytes = file.size();
  file.seek(toneBytes / 2);
  const QByteArray frames = file.read(kFramesBytes);
  // Growing the file first leaves a hole where the file system supports it; the writes below then
  // take up only the blocks they touch.
  if (!file.resize(toneBytes + zeroBytes)) {
    return {};
  }
  // The frames go in only where they end before the end of the file. With 20 MiB of zeros they
  // land 8 and 16 MiB into the tail; a tail of 8 MiB or less gets none.
  for (qint64 at = toneBytes + kEvery; at + frames.size() < toneBytes + zeroBytes; at += kEvery) {
    if (!file.seek(at) || file.write(frames) != frames.size()) {
      return {};
    }
  }
  return path;
}

bool appendZeros(const QString& path, qint64 zeroBytes, bool sparse) {
  QFile file(path);
  // Resizing works on the closed file but needs it to exist, while opening for append below
  // creates a missing one.
  if (sparse) {
    return file.resize(file.size() + zeroBytes);
  }
  if (!file.open(QIODevice::Append)) {
    return false;
  }
  const QByteArray block(1024 * 1024, '\0');
  for (qint64 left = zeroBytes; left > 0; left -= block.size()) {
    // The last block may be partial: 2.5 MiB goes out as 1, 1 and 0.5 MiB, after which `left` is
    // negative and the loop ends.
    const qint64 size = std::min<qint64>(left, block.size());
    if (file.write(block.constData(), size) != size) {
      return false;
    }
  }
  return true;
}

QString writeAsfWithDamagedSound(const QString& dir, const QString& name, AsfDamage damage, bool withVideo) {
  QStringList arguments;
  if (withVideo) {
    arguments << "-f"
              << "lavfi"
              << "-i"
              << "testsrc=size=160x120:rate=10:duration=2";
  }
  arguments << "-f"
            << "lavfi"
            << "-i"
            << "sine=frequency=440:sample_rate=44100:duration=2";
  if (withVideo) {
    arguments << "-c:v"
              << "wmv2";
  }
  // The byte pattern searched for below depends on this codec, the single channel and the 44100 Hz
  // of the sine source. Changing one of them without the pattern makes the function return an
  // empty path.
  arguments << "-c:a"
            << "wmav2"
            << "-ac"
            << "1"
            << "-f"
            << "asf";
  const QString path = writeWithFfmpeg(dir, name, arguments);
  QFile file(path);
  if (path.isEmpty() || !file.open(QIODevice::ReadWrite)) {
    return {};
  }
  QByteArray content = file.readAll();
  // The sound's WAVEFORMATEX in the stream properties: format tag 0x0161 (WMA 2), one channel,
  // 44100 samples a second.
  const qsizetype at = content.indexOf(QByteArray::fromRawData("\x61\x01\x01\x00\x44\xac\x00\x00", 8));
  if (at < 0) {
    return {};
  }
  // From `at`, the tag takes bytes 0-1, the channels 2-3 and the rate 4-7, all little-endian, so
  // the huge rate is 0x7FFFFFFF. Each replacement keeps the length, so sizes and offsets elsewhere
  // in the file still hold.
  switch (damage) {
    case AsfDamage::kNoChannels:
      content.replace(at + 2, 2, QByteArray(2, '\0'));
      break;
    case AsfDamage::kUnknownCodec:
      content.replace(at, 2, QByteArray(2, '\0'));
      break;
    case AsfDamage::kHugeSampleRate:
      content.replace(at + 4, 4, QByteArray::fromRawData("\xff\xff\xff\x7f", 4));
      break;
  }
  // readAll left the position at the end. The content has its old length, so it overwrites the
  // file exactly.
  file.seek(0);
  return file.write(content) == content.size() ? path : QString();
}

namespace {

// A QuickTime atom: its type, and either its payload or its children.
struct Atom {
  QByteArray type;
  QByteArray payload;
  std::vector<Atom> children;
  // Decides whether serializeAtoms writes `children` or `payload`; the parser fills just one of
  // them.
  bool container = false;
};

// Recurses into containers and copies other payloads as they are. The size includes the 8 header
// bytes, so an atom of size 20 has 12 bytes of content. Parsing stops at a size below 8 or past
// the end, and the rest of that level is left out of the result.
std::vector<Atom> parseAtoms(const QByteArray& bytes) {
  // These are the levels that lead down to `dref`. That atom itself stays a payload, because
  // version, flags and an entry count precede its entries.
  static const QList<QByteArray> kContainers = {"moov", "trak", "mdia", "minf", "dinf", "stbl"};
  std::vector<Atom> atoms;
  for (qsizetype at = 0; at + 8 <= bytes.size();) {
    const qsizetype size = qFromBigEndian<quint32>(bytes.constData() + at);
    if (size < 8 || at + size > bytes.size()) {
      break;
    }
    Atom atom;
    atom.type = bytes.mid(at + 4, 4);
    atom.container = kContainers.contains(atom.type);
    if (atom.container) {
      atom.children = parseAtoms(bytes.mid(at + 8, size - 8));
    } else {
      atom.payload = bytes.mid(at + 8, size - 8);
    }
    atoms.push_back(std::move(atom));
    at += size;
  }
  return atoms;
}

// Sizes are computed from the innermost atoms outwards, so a payload that changed its length is
// reflected in every atom around it.
QByteArray serializeAtoms(const std::vector<Atom>& atoms) {
  QByteArray out;
  for (const Atom& atom : atoms) {
    const QByteArray body = atom.container ? serializeAtoms(atom.children) : atom.payload;
    appendBe32(out, quint32(body.size() + 8));
    out += atom.type + body;
  }
  return out;
}

void appendBe16(QByteArray& out, quint16 value) {
  const quint16 be = qToBigEndian(value);
  out.append(reinterpret_cast<const char*>(&be), sizeof be);
}

// An alias record that names `path` (the form QuickTime's data references use).
QByteArray aliasTo(const QByteArray& path) {
  QByteArray record(10, '\0');
  record += char(6) + QByteArray("Volume").leftJustified(27, '\0');
  record += QByteArray(12, '\0');
  const QByteArray fileName = path.mid(path.lastIndexOf('/') + 1);
  // A length byte and the name padded to 63 bytes, 64 in all. The padding does not cut, so a
  // longer name would shift the fields after it.
  record += char(fileName.size()) + fileName.leftJustified(63, '\0');
  record += QByteArray(16, '\0');
  appendBe16(record, 0xFFFF);  // levels from and to: unknown
  appendBe16(record, 0xFFFF);
  record += QByteArray(16, '\0');
  appendBe16(record, 2);  // an absolute path
  appendBe16(record, quint16(path.size()));
  record += path;
  // Pads to an even length without counting the pad: a path of 7 bytes is stored with length 7 and
  // takes 8.
  if (path.size() % 2 != 0) {
    record += '\0';
  }
  appendBe16(record, 0xFFFF);  // the end of the records
  appendBe16(record, 0);
  QByteArray entry;
  // The 12 bytes are the size itself, the type, and the version and flags.
  appendBe32(entry, quint32(record.size() + 12));
  entry += "alis" + QByteArray(4, '\0') + record;
  return entry;
}

// Replaces the whole entry list of each `dref`, at whatever depth, with a single alias, and keeps
// its version and flags.
void pointDataReferencesAt(std::vector<Atom>& atoms, const QByteArray& path) {
  for (Atom& atom : atoms) {
    if (atom.type == "dref") {
      QByteArray payload = atom.payload.left(4);  // version and flags
      appendBe32(payload, 1);
      atom.payload = payload + aliasTo(path);
    }
    pointDataReferencesAt(atom.children, path);
  }
}

}  // namespace

QString writeMovWithExternalData(const QString& dir, const QString& name) {
  const QString path = writeWithFfmpeg(
      dir, name, {"-f", "lavfi", "-i", "sine=frequency=440:duration=2", "-c:a", "aac", "-f", "mov"});
  QFile file(path);
  if (path.isEmpty() || !file.open(QIODevice::ReadWrite)) {
    return {};
  }
  std::vector<Atom> atoms = parseAtoms(file.readAll());
  // The sample data sits at the top level, so no deeper search is needed.
  std::erase_if(atoms, [](const Atom& atom) { return atom.type == "mdat"; });
  pointDataReferencesAt(atoms, QFileInfo(dir).absoluteFilePath().toUtf8() + "/elsewhere/" + name.toUtf8());
  const QByteArray content = serializeAtoms(atoms);
  // Emptying the file also brings the position back to 0, so the new, shorter content leaves
  // nothing of the old behind.
  return file.resize(0) && file.write(content) == content.size() ? path : QString();
}

namespace {

// The key includes the colon. The kernel gives kB, so a line with `1234 kB` yields 1263616.
qint64 statusBytes(const QByteArray& key) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) {
    return 0;
  }
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith(key)) {
      return line.mid(key.size()).trimmed().split(' ').front().toLongLong() * 1024;
    }
  }
  return 0;
}

}  // namespace

qint64 peakResidentBytes() {
  return statusBytes("VmHWM:");
}

qint64 residentBytes() {
  return statusBytes("VmRSS:");
}

// Writing 5 makes the kernel set the peak to the current resident size, not to 0. If the file
// cannot be opened, the old peak stays.
void resetPeakResidentBytes() {
  QFile clear(QStringLiteral("/proc/self/clear_refs"));
  if (clear.open(QIODevice::WriteOnly)) {
    clear.write("5");
  }
}
