// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/midi_wave.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// Frames rendered at a time: 93 ms, small enough that a seek costs little, large enough that
// the calls are few.
constexpr quint64 kBlockFrames = 4096;
constexpr int kChannels = 2;
constexpr int kBitsPerSample = 16;
constexpr quint16 kFormatPcm = 1;
constexpr quint32 kFmtChunkSize = 16;
constexpr quint32 kDs64ChunkSize = 28;
constexpr quint32 kSizeInDs64 = 0xFFFFFFFF;  // "the 64-bit size in the ds64 chunk holds"
constexpr qint64 kRiffHeaderBytes = 44;

void put(QByteArray& out, const char* tag) {
  out.append(tag, 4);
}
void put32(QByteArray& out, quint32 value) {
  char bytes[4];
  qToLittleEndian(value, bytes);
  out.append(bytes, 4);
}
void put64(QByteArray& out, quint64 value) {
  char bytes[8];
  qToLittleEndian(value, bytes);
  out.append(bytes, 8);
}
void putFormat(QByteArray& out) {
  put(out, "fmt ");
  put32(out, kFmtChunkSize);
  const quint32 blockAlign = kChannels * kBitsPerSample / 8;
  // Two 16-bit fields go out as one little-endian word, the low half first: 1 | 2 << 16 is
  // 0x00020001, stored as 01 00 02 00.
  put32(out, quint32(kFormatPcm) | quint32(kChannels) << 16);
  put32(out, kMidiSampleRate);
  put32(out, kMidiSampleRate * blockAlign);
  put32(out, blockAlign | quint32(kBitsPerSample) << 16);
}

}  // namespace

QByteArray midiWaveHeader(quint64 frames) {
  const quint64 dataBytes = frames * MidiWave::kBytesPerFrame;
  QByteArray header;
  // The RIFF size field holds dataBytes + 36 and must fit 32 bits; this bound keeps the whole file
  // within them. The longest song that passes has 1073741812 frames (4294967248 bytes).
  if (dataBytes <= std::numeric_limits<quint32>::max() - quint64(kRiffHeaderBytes)) {
    put(header, "RIFF");
    put32(header, quint32(kRiffHeaderBytes - 8 + dataBytes));
    put(header, "WAVE");
    putFormat(header);
    put(header, "data");
    put32(header, quint32(dataBytes));
    return header;
  }
  // RF64: the 32-bit sizes say "see ds64", which holds the real ones.
  constexpr quint64 kRf64HeaderBytes = 12 + 8 + kDs64ChunkSize + 8 + kFmtChunkSize + 8;
  put(header, "RF64");
  put32(header, kSizeInDs64);
  put(header, "WAVE");
  put(header, "ds64");
  put32(header, kDs64ChunkSize);
  // The header takes 12 + 36 + 24 + 8 = 80 bytes and the size leaves out the first 8, so this is
  // dataBytes + 72.
  put64(header, kRf64HeaderBytes - 8 + dataBytes);  // RIFF size
  put64(header, dataBytes);
  put64(header, frames);  // sample count
  put32(header, 0);       // no table of other chunks' sizes
  putFormat(header);
  put(header, "data");
  put32(header, kSizeInDs64);
  return header;
}

// The header is built from the member because the parameter is already moved from, so `renderer_`
// must stay declared before `header_`. `renderer` must not be null.
MidiWave::MidiWave(std::unique_ptr<MidiRenderer> renderer)
    : renderer_(std::move(renderer)), header_(midiWaveHeader(renderer_->song().frameCount)) {}

bool MidiWave::seek(qint64 offset) {
  if (offset < 0 || offset > size()) {
    return false;
  }
  // Only the place changes; the synthesizer moves when a later read needs a frame outside the kept
  // block.
  pos_ = offset;
  return true;
}

qint64 MidiWave::read(char* out, qint64 count) {
  count = std::min(count, size() - pos_);
  if (count <= 0) {
    return 0;
  }
  if (pos_ < headerSize()) {
    const qint64 part = std::min(count, headerSize() - pos_);
    std::memcpy(out, header_.constData() + pos_, size_t(part));
    pos_ += part;
    return part;  // a short read; the reader asks again for the rest
  }
  const quint64 pcmByte = quint64(pos_ - headerSize());
  const quint64 frame = pcmByte / kBytesPerFrame;
  if (frame < blockStart_ || frame >= blockStart_ + blockFrames_) {
    renderBlockAt(frame);
  }
  // A read may start inside a frame: after a 44-byte header, place 16430 is PCM byte 16386, so
  // with the block at frame 4096 the copy starts 2 bytes in.
  const quint64 inBlock = pcmByte - blockStart_ * kBytesPerFrame;
  const qint64 part = std::min<qint64>(count, qint64(blockFrames_ * kBytesPerFrame - inBlock));
  std::memcpy(out, reinterpret_cast<const char*>(block_.data()) + inBlock, size_t(part));
  pos_ += part;
  return part;
}

void MidiWave::renderBlockAt(quint64 frame) {
  // After a block the renderer stands at the frame following it, so reading straight on skips the
  // reset in seek() and held notes sound on across blocks.
  if (frame != renderer_->frame()) {
    renderer_->seek(frame);
  }
  blockStart_ = frame;
  // read() asks only for frames before the song's end, so the difference cannot wrap. In a song of
  // 5000 frames the block at 4096 has 904.
  blockFrames_ = std::min(kBlockFrames, renderer_->song().frameCount - frame);
  block_.resize(size_t(blockFrames_) * kChannels);
  renderer_->render(block_.data(), qint64(blockFrames_));
}
