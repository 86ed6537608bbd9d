// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/midi_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "playback/file_name.h"
#include "playback/regular_file.h"

namespace {

constexpr quint32 kDefaultTempo = 500000;  // µs per quarter note (120 beats a minute)
constexpr int kHeaderBytes = 6;            // format, track count, division
constexpr int kMaxTracks = 65535;          // the header's field cannot count more
constexpr int kMaxVlqBytes = 4;            // delta times and lengths are at most 28 bits
constexpr quint8 kMetaTempo = 0x51;
constexpr quint8 kMetaEndOfTrack = 0x2F;
constexpr double kMicrosPerSecond = 1e6;
// SMPTE's "29" is 30 drop-frame: 29.97 frames a second.
constexpr double kDropFrameRate = 30000.0 / 1001.0;

// A bounded reader over [pos, end): every read checks the bytes are there.
class Cursor {
 public:
  Cursor(const uchar* data, qsizetype size) : pos_(data), end_(data + size) {}

  bool atEnd() const { return pos_ >= end_; }
  qsizetype left() const { return end_ - pos_; }
  bool byte(quint8& value) {
    if (atEnd()) {
      return false;
    }
    value = *pos_++;
    return true;
  }
  bool peek(quint8& value) const {
    if (atEnd()) {
      return false;
    }
    value = *pos_;
    return true;
  }
  // A variable-length quantity of at most four bytes.
  bool vlq(quint32& value) {
    value = 0;
    for (int i = 0; i < kMaxVlqBytes; ++i) {
      quint8 b = 0;
      if (!byte(b)) {
        return false;
      }
      value = (value << 7) | (b & 0x7F);
      if ((b & 0x80) == 0) {
        return true;
      }
    }
    return false;  // a fifth continuation byte: not a quantity of this format
  }
  bool skip(quint64 count) {
    if (count > quint64(left())) {
      return false;
    }
    pos_ += count;
    return true;
  }
  const uchar* here() const { return pos_; }

 private:
  const uchar* pos_;
  const uchar* end_;
};

quint32 bigEndian32(const uchar* p) {
  return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
}
quint32 littleEndian32(const uchar* p) {
  return quint32(p[3]) << 24 | quint32(p[2]) << 16 | quint32(p[1]) << 8 | quint32(p[0]);
}

// The data bytes a channel message carries.
int dataBytesOf(quint8 status) {
  const quint8 kind = status & 0xF0;
  return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
}

struct TempoChange {
  quint64 tick;
  quint32 tempo;  // µs per quarter note
};

// A stretch of the tempo map: from `tick` on, each tick lasts `microsPerTick`.
struct TempoSegment {
  quint64 tick;
  double micros;  // the time of `tick`
  double microsPerTick;
};

// What parsing one track found.
struct TrackScan {
  quint64 endTick = 0;  // the tick of its last valid event
};

class Parser {
 public:
  explicit Parser(MidiSong& song) : song_(song) {}

  // Reads one track chunk's body; stops at its end, its end-of-track event or the first byte
  // that cannot belong to a valid event.
  TrackScan scanTrack(const uchar* data, qsizetype size) {
    Cursor in(data, size);
    TrackScan scan;
    quint64 tick = 0;
    quint8 running = 0;
    while (!in.atEnd()) {
      quint32 delta = 0;
      quint8 status = 0;
      if (!in.vlq(delta) || !in.peek(status)) {
        break;
      }
      tick += delta;
      if ((status & 0x80) != 0) {
        in.byte(status);
      } else if (running != 0) {
        status = running;  // running status: the data byte is the first of the message
      } else {
        break;  // a data byte with no status in force (e.g. at the start of the track)
      }
      if (status == 0xFF) {
        running = 0;
        quint8 type = 0;
        quint32 length = 0;
        if (!in.byte(type) || !in.vlq(length) || quint64(length) > quint64(in.left())) {
          break;
        }
        const uchar* body = in.here();
        in.skip(length);
        scan.endTick = tick;
        if (type == kMetaTempo && length >= 3) {
          const quint32 tempo = quint32(body[0]) << 16 | quint32(body[1]) << 8 | body[2];
          addTempo(tick, tempo);
        } else if (type == kMetaEndOfTrack) {
          break;
        }
        continue;
      }
      if (status == 0xF0 || status == 0xF7) {
        running = 0;
        quint32 length = 0;
        if (!in.vlq(length) || !in.skip(length)) {
          break;
        }
        scan.endTick = tick;
        continue;
      }
      if (status >= 0xF1) {
        break;  // system common and real-time messages do not occur in files
      }
      running = status;
      quint8 bytes[2] = {0, 0};
      bool valid = true;
      for (int i = 0; i < dataBytesOf(status) && valid; ++i) {
        valid = in.byte(bytes[i]) && (bytes[i] & 0x80) == 0;
      }
      if (!valid) {
        break;
      }
      scan.endTick = tick;
      addEvent(tick, status, bytes[0], bytes[1]);
    }
    return scan;
  }

  // The event carries its tick in `frame` until the tempo map is known.
  void addEvent(quint64 tick, quint8 status, quint8 data1, quint8 data2) {
    if (qsizetype(song_.events.size()) >= kMaxMidiEvents) {
      song_.eventsCapped = true;
      return;
    }
    song_.events.push_back({tick, status, data1, data2});
  }

  void addTempo(quint64 tick, quint32 tempo) {
    // A tempo of 0 would stop time; such a change is ignored.
    if (tempo != 0 && qsizetype(tempos_.size()) < kMaxTempoChanges) {
      tempos_.push_back({tick, tempo});
    }
  }

  // The tempo map for a division in ticks per quarter note.
  std::vector<TempoSegment> metricalMap(quint32 ticksPerQuarter) {
    std::stable_sort(tempos_.begin(), tempos_.end(),
                     [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
    std::vector<TempoSegment> map;
    map.push_back({0, 0.0, double(kDefaultTempo) / ticksPerQuarter});
    for (const TempoChange& change : tempos_) {
      TempoSegment& last = map.back();
      const double perTick = double(change.tempo) / ticksPerQuarter;
      if (change.tick == last.tick) {
        last.microsPerTick = perTick;  // the later change at the same tick wins
      } else {
        map.push_back(
            {change.tick, last.micros + double(change.tick - last.tick) * last.microsPerTick, perTick});
      }
    }
    return map;
  }

 private:
  MidiSong& song_;
  std::vector<TempoChange> tempos_;
};

double microsAt(const std::vector<TempoSegment>& map, quint64 tick) {
  auto after = std::upper_bound(map.begin(), map.end(), tick,
                                [](quint64 t, const TempoSegment& segment) { return t < segment.tick; });
  const TempoSegment& segment = *(after - 1);  // map[0] starts at tick 0
  return segment.micros + double(tick - segment.tick) * segment.microsPerTick;
}

// Times past the longest length all map to one frame beyond it (no overflow).
quint64 frameOfMicros(double micros) {
  constexpr double kBeyondLongest = (double(kMaxMidiLengthMs) + 1000.0) * 1000.0;
  return quint64(std::llround(std::min(micros, kBeyondLongest) * kMidiSampleRate / kMicrosPerSecond));
}

// The SMF inside a RIFF-RMID file: the body of its "data" chunk, clipped to the file.
QByteArray smfOfRmid(const QByteArray& bytes) {
  constexpr qsizetype kRiffHeader = 12;
  constexpr qsizetype kChunkHeader = 8;
  const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
  qsizetype pos = kRiffHeader;
  while (pos + kChunkHeader <= bytes.size()) {
    const quint64 size = littleEndian32(data + pos + 4);
    const qsizetype body = pos + kChunkHeader;
    if (std::memcmp(data + pos, "data", 4) == 0) {
      return bytes.mid(body, qsizetype(std::min<quint64>(size, quint64(bytes.size() - body))));
    }
    // Chunks are padded to an even size.
    const quint64 next = quint64(body) + size + (size & 1);
    if (next > quint64(bytes.size())) {
      break;
    }
    pos = qsizetype(next);
  }
  return {};
}

}  // namespace

bool looksLikeMidi(const QByteArray& head) {
  return head.startsWith("MThd") ||
         (head.size() >= 12 && head.startsWith("RIFF") && head.mid(8, 4) == "RMID");
}

bool isMidiFile(const QString& path) {
  constexpr qint64 kHeadBytes = 12;
  const std::optional<QByteArray> head = readRegularFileHead(path, kHeadBytes);
  return head && looksLikeMidi(*head);
}

quint64 midiFrameOfMs(qint64 ms) {
  // 44.1 frames a millisecond, rounded half up.
  return quint64((ms * (kMidiSampleRate / 100) + 5) / 10);
}

MidiParseResult readMidiFile(const QString& path) {
  // By the name's bytes: it need not be UTF-8 (see file_name.h).
  QFile file;
  const int descriptor = ::open(fileNameBytes(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0 || !file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    if (descriptor >= 0) {
      ::close(descriptor);
    }
    return {MidiError::Unreadable, {}};
  }
  if (file.size() > kMaxMidiFileBytes) {
    return {MidiError::TooLarge, {}};
  }
  // Read at most one byte more than the cap: a file that grew meanwhile is still refused.
  const QByteArray bytes = file.read(kMaxMidiFileBytes + 1);
  if (bytes.size() > kMaxMidiFileBytes) {
    return {MidiError::TooLarge, {}};
  }
  return parseMidi(bytes);
}

MidiParseResult parseMidi(const QByteArray& input) {
  MidiParseResult result;
  if (!looksLikeMidi(input)) {
    result.error = MidiError::NotMidi;
    return result;
  }
  const QByteArray bytes = input.startsWith("RIFF") ? smfOfRmid(input) : input;
  const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
  const qsizetype size = bytes.size();
  constexpr qsizetype kChunkHeader = 8;
  // A header cut short, or an RMID file without an SMF in its data chunk.
  if (size < kChunkHeader + kHeaderBytes || std::memcmp(data, "MThd", 4) != 0 ||
      bigEndian32(data + 4) < quint32(kHeaderBytes)) {
    result.error = MidiError::Damaged;
    return result;
  }
  MidiSong& song = result.song;
  song.format = int(data[8]) << 8 | data[9];
  const quint16 division = quint16(data[12] << 8 | data[13]);

  // Time base: ticks per quarter note, or (top bit set) SMPTE frames a second and ticks a frame.
  double microsPerSmpteTick = 0;
  if ((division & 0x8000) != 0) {
    const int fps = -int(qint8(division >> 8));
    const int ticksPerFrame = division & 0xFF;
    if (fps <= 0 || ticksPerFrame == 0) {
      result.error = MidiError::TimeBase;
      return result;
    }
    const double rate = fps == 29 ? kDropFrameRate : double(fps);
    microsPerSmpteTick = kMicrosPerSecond / (rate * ticksPerFrame);
  } else if (division == 0) {
    result.error = MidiError::TimeBase;
    return result;
  }

  // The track chunks, in file order; other chunks are skipped, a chunk running past the end of
  // the file is read up to the end.
  Parser parser(song);
  int tracks = 0;
  quint64 endTick = 0;
  quint64 pos = kChunkHeader + quint64(bigEndian32(data + 4));
  while (pos + kChunkHeader <= quint64(size) && tracks < kMaxTracks) {
    const quint64 length = bigEndian32(data + pos + 4);
    const quint64 body = pos + kChunkHeader;
    const qsizetype available = qsizetype(std::min<quint64>(length, quint64(size) - body));
    if (std::memcmp(data + pos, "MTrk", 4) == 0) {
      const TrackScan scan = parser.scanTrack(data + body, available);
      endTick = std::max(endTick, scan.endTick);
      ++tracks;
      // Type 2: each track is a pattern of its own; the first one plays.
      if (song.format == 2) {
        break;
      }
    }
    pos = body + length;
  }
  if (tracks == 0) {
    result.error = MidiError::NoTracks;
    return result;
  }
  song.trackCount = tracks;

  // Ticks to frames through the tempo map (SMPTE: a fixed time per tick).
  const std::vector<TempoSegment> map = microsPerSmpteTick > 0
                                            ? std::vector<TempoSegment>{{0, 0.0, microsPerSmpteTick}}
                                            : parser.metricalMap(division);
  const double endMicros = microsAt(map, endTick);
  song.lengthMs = qint32(std::min<double>(std::round(endMicros / 1000.0), double(kMaxMidiLengthMs)));
  song.frameCount = std::max<quint64>(midiFrameOfMs(song.lengthMs), 1);
  for (MidiEvent& event : song.events) {
    event.frame = frameOfMicros(microsAt(map, event.frame));
  }
  // Each track is in time order already; merge them, keeping simultaneous events in file order.
  std::stable_sort(song.events.begin(), song.events.end(),
                   [](const MidiEvent& a, const MidiEvent& b) { return a.frame < b.frame; });
  // What lies past the end is never played (a song longer than the longest length, say).
  const auto pastEnd =
      std::upper_bound(song.events.begin(), song.events.end(), song.frameCount,
                       [](quint64 frame, const MidiEvent& event) { return frame < event.frame; });
  song.events.erase(pastEnd, song.events.end());
  return result;
}
