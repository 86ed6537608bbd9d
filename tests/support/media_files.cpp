// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/media_files.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace {

// Generates small test files, either composed in memory or encoded by ffmpeg. The in-memory
// generators build the complete content first and pass it to one function that writes it or aborts
// the program, so their callers need not check the path. The ffmpeg route returns an empty path
// instead, which callers must check. The moving bar in the video lets a test work out from a
// picture which frame is shown.
constexpr int kWavHeaderBytes = 44;
constexpr double kToneAmplitude = 0.3;

QString writeBytes(const QString& dir, const QString& name, const QByteArray& bytes) {
  const QString path = QDir(dir).absoluteFilePath(name);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
    qFatal("cannot write test media %s", qPrintable(path));
  }
  return path;
}

void appendLe16(QByteArray& out, quint16 value) {
  const quint16 le = qToLittleEndian(value);
  out.append(reinterpret_cast<const char*>(&le), sizeof le);
}

void appendLe32(QByteArray& out, quint32 value) {
  const quint32 le = qToLittleEndian(value);
  out.append(reinterpret_cast<const char*>(&le), sizeof le);
}

// Writes 16-bit PCM with the same sample in every channel. Frames are rounded per segment, and the
// same way in both loops, so the sizes in the header match the samples that follow. Each segment
// starts again at phase 0.
QByteArray toneSequenceWav(const std::vector<ToneSegment>& segments, int sampleRate, int channels) {
  quint32 frames = 0;
  for (const ToneSegment& segment : segments) {
    frames += static_cast<quint32>(std::llround(segment.seconds * sampleRate));
  }
  const quint32 blockAlign = 2 * static_cast<quint32>(channels);
  const quint32 dataBytes = frames * blockAlign;
  QByteArray out;
  out.reserve(kWavHeaderBytes + static_cast<qsizetype>(dataBytes));
  out.append("RIFF");
  // The RIFF size leaves out its own 8 bytes of id and size, hence 36 and not 44.
  appendLe32(out, 36 + dataBytes);
  out.append("WAVEfmt ");
  appendLe32(out, 16);  // size of the fmt chunk
  appendLe16(out, 1);   // PCM
  appendLe16(out, static_cast<quint16>(channels));
  appendLe32(out, static_cast<quint32>(sampleRate));
  appendLe32(out, static_cast<quint32>(sampleRate) * blockAlign);  // bytes per second
  appendLe16(out, static_cast<quint16>(blockAlign));
  appendLe16(out, 16);  // bits per sample
  out.append("data");
  appendLe32(out, dataBytes);
  for (const ToneSegment& segment : segments) {
    const auto count = static_cast<quint32>(std::llround(segment.seconds * sampleRate));
    for (quint32 i = 0; i < count; ++i) {
      const double value =
          segment.amplitude * 32767 * std::sin(2 * std::numbers::pi * segment.frequency * i / sampleRate);
      for (int c = 0; c < channels; ++c) {
        // Going through qint16 keeps the sign bits of negative samples. The amplitude must stay
        // within 1 for the value to fit.
        appendLe16(out, static_cast<quint16>(static_cast<qint16>(std::lround(value))));
      }
    }
  }
  return out;
}

QByteArray toneWav(double seconds, int sampleRate, double freq) {
  return toneSequenceWav({{freq, seconds, kToneAmplitude}}, sampleRate, 1);
}

}  // namespace

QString writeToneWav(const QString& dir, const QString& name, double seconds, int sampleRate, double freq) {
  return writeBytes(dir, name, toneWav(seconds, sampleRate, freq));
}

QString writeToneSequenceWav(const QString& dir, const QString& name,
                             const std::vector<ToneSegment>& segments, int sampleRate) {
  return writeBytes(dir, name, toneSequenceWav(segments, sampleRate, 2));
}

namespace {
constexpr int kY4mBarWidth = 8;
}  // namespace

// The bar moves 4 pixels a frame and wraps before it would leave the picture: at width 160 frame
// 37 is at 148 and frame 38 back at 0. The lower limit of 1 avoids a division by zero in narrow
// pictures.
int y4mBarLeft(int frame, int w) {
  return (frame * 4) % std::max(1, w - kY4mBarWidth);
}

int whiteBarLeft(const QImage& picture) {
  const int row = picture.height() / 2;
  int brightest = 0;
  for (int x = 0; x < picture.width(); ++x) {
    brightest = std::max(brightest, qGray(picture.pixel(x, row)));
  }
  for (int x = 0; x < picture.width(); ++x) {
    // The margin of 10 accepts edge pixels that decoding left slightly darker. A row of one colour
    // gives 0, and -1 is left for an empty picture.
    if (qGray(picture.pixel(x, row)) >= brightest - 10) {
      return x;
    }
  }
  return -1;
}

QString writeY4mVideo(const QString& dir, const QString& name, int frames, int w, int h, int fps) {
  constexpr char kWhite = char(235);
  QByteArray out =
      QStringLiteral("YUV4MPEG2 W%1 H%2 F%3:1 Ip A1:1 C420jpeg\n").arg(w).arg(h).arg(fps).toLatin1();
  // Chroma is halved in both directions, so width and height should be even.
  const int chromaBytes = (w / 2) * (h / 2);
  for (int f = 0; f < frames; ++f) {
    out.append("FRAME\n");
    // The background changes with each frame but stays between 40 and 189, darker than the bar,
    // which whiteBarLeft relies on.
    QByteArray luma(w * h, char(40 + (f * 7) % 150));
    const int barLeft = y4mBarLeft(f, w);
    for (int y = 0; y < h; ++y) {
      for (int x = barLeft; x < barLeft + kY4mBarWidth && x < w; ++x) {
        luma[y * w + x] = kWhite;
      }
    }
    out.append(luma);
    out.append(QByteArray(chromaBytes, char((f * 13) % 256)));
    out.append(QByteArray(chromaBytes, char(255 - (f * 5) % 256)));
  }
  return writeBytes(dir, name, out);
}

QString writeWithFfmpeg(const QString& dir, const QString& name, const QStringList& arguments) {
  const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
  if (ffmpeg.isEmpty()) {
    return {};
  }
  const QString path = QDir(dir).absoluteFilePath(name);
  QProcess process;
  // The path comes last because ffmpeg applies the options before it to that output. With `-y` an
  // existing file is overwritten without a question.
  process.start(ffmpeg, QStringList{"-nostdin", "-loglevel", "error", "-y"} + arguments + QStringList{path});
  constexpr int kEncodeTimeoutMs = 60000;
  if (!process.waitForFinished(kEncodeTimeoutMs) || process.exitStatus() != QProcess::NormalExit ||
      process.exitCode() != 0) {
    return {};
  }
  return path;
}

QString writeToneMp3(const QString& dir, const QString& name, double seconds) {
  return writeWithFfmpeg(
      dir, name,
      {"-f", "lavfi", "-i", QStringLiteral("sine=frequency=440:sample_rate=44100:duration=%1").arg(seconds),
       "-ac", "2", "-b:a", "128k", "-f", "mp3"});
}

QString writeEmptyFile(const QString& dir, const QString& name) {
  return writeBytes(dir, name, {});
}

QString writeRandomBytes(const QString& dir, const QString& name, qint64 size, quint32 seed) {
  // The standard fixes this generator's sequence, so a seed gives the same bytes on every
  // platform.
  std::mt19937 random(seed);
  QByteArray bytes(size, Qt::Uninitialized);
  for (char& byte : bytes) {
    byte = static_cast<char>(random() & 0xFF);
  }
  return writeBytes(dir, name, bytes);
}

// The header still declares the full second. Of 88244 bytes, keeping 1044 leaves the 44-byte
// header and 1000 of the 88200 data bytes.
QString writeTruncatedWav(const QString& dir, const QString& name, qint64 keepBytes) {
  return writeBytes(dir, name, toneWav(1.0, 44100, 440).left(keepBytes));
}

QString writeTextFile(const QString& dir, const QString& name, const QByteArray& content) {
  return writeBytes(dir, name, content);
}
