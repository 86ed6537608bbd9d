// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/reference_file.h"

#include <gtest/gtest.h>

#include <optional>

#include "playback/file_name.h"
#include "playback/still_picture.h"

namespace {

// Each kind by its content, and media or look-alikes that are none of them.
TEST(ReferenceFile, EachKindIsKnownByItsContent) {
  struct Row {
    const char* content;
    // Empty when the content is to be played itself instead of being read as a pointer to other
    // media.
    std::optional<ReferenceKind> kind;
  };
  // The rows also fix what must not matter: a byte order mark before the header, the case of
  // "[Playlist]" and "<ASX", an XML declaration in front, and CRLF line ends. One matching line is
  // not enough for a cue sheet, which needs a TRACK, or for SDP, which needs a media line.
  const Row rows[] = {
      {"[playlist]\nFile1=http://h/x\n", ReferenceKind::kPls},
      {"\xEF\xBB\xBF[Playlist]\r\nNumberOfEntries=0\r\n", ReferenceKind::kPls},
      {"<asx version=\"3.0\"><entry><ref href=\"x\"/></entry></asx>", ReferenceKind::kAsx},
      {"<?xml version=\"1.0\"?>\n<ASX version=\"3.0\"></ASX>", ReferenceKind::kAsx},
      {"<?wpl version=\"1.0\"?><smil></smil>", ReferenceKind::kWpl},
      {"[Reference]\r\nRef1=http://h/x.asf\r\n", ReferenceKind::kAsfReference},
      {"#EXTM3U\n#EXT-X-VERSION:3\nseg.ts\n", ReferenceKind::kHls},
      {"# mpv EDL v0\nx.wav,0,1\n", ReferenceKind::kEdl},
      {"REM x\nFILE \"a.wav\" WAVE\n  TRACK 01 AUDIO\n", ReferenceKind::kCue},
      {"ffconcat version 1.0\nfile a.wav\n", ReferenceKind::kFfconcat},
      {"v=0\no=- 0 0 IN IP4 h\ns=x\nm=audio 5004 RTP/AVP 0\n", ReferenceKind::kSdp},
      // Not references.
      {"#EXTM3U\n#EXTINF:1,x\na.wav\n", std::nullopt},  // an ordinary M3U plays its entry
      {"RIFF\x24\0\0\0WAVEfmt ", std::nullopt},
      {"FILE \"a.wav\" WAVE\n", std::nullopt},  // no track: not a cue sheet
      {"v=0\nno media\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.content);
    EXPECT_EQ(referenceKindOf(QByteArray(row.content)), row.kind);
  }
}

// A file name on Linux is a row of bytes that need not be UTF-8, while a QString holds UTF-16. If
// the conversion replaced invalid bytes, the name could no longer be turned back into the one on
// disk and the file could not be opened.
TEST(FileName, EveryByteSequenceSurvivesTheRoundTrip) {
  // The literals are split after \x9F because a hex escape takes every hex digit that follows, and
  // the "e" is one.
  const QByteArray names[] = {
      "plain.wav",
      "Gr\xC3\xBC\xC3\x9F"
      "e.mp3",                  // valid UTF-8 stays characters
      "T\xF6ne.wav",            // Latin-1
      "\xFF\xFE\x80",           // no UTF-8 at all
      "\xED\xB2\x80",           // an encoded surrogate is invalid UTF-8
      "\xC0\xAF",               // an overlong '/'
      "cut\xE2\x82",            // a sequence cut at the end
      "\xF0\x9F\x8E\xB5 note",  // outside the basic plane
  };
  for (const QByteArray& bytes : names) {
    // Shown as hex, since several of these names are not valid text for the test's output.
    SCOPED_TRACE(bytes.toHex().toStdString());
    EXPECT_EQ(fileNameBytes(fileNameFromBytes(bytes)), bytes);
  }
  // The round trip alone would also pass with a mapping that turns each byte into one character.
  // This check and the next require valid UTF-8 to become the real characters and back.
  EXPECT_EQ(fileNameFromBytes("Gr\xC3\xBC\xC3\x9F"
                              "e"),
            QString::fromUtf8("Grüße"));
  EXPECT_EQ(fileNameBytes(QString::fromUtf8("Grüße")), QByteArray("Gr\xC3\xBC\xC3\x9F"
                                                                  "e"));
}

TEST(StillPicture, TheDeclaredSizeOfEachKind) {
  struct Row {
    const char* name;
    // Built with an explicit length, because these heads contain zero bytes at which a plain
    // string literal would be cut off.
    QByteArray head;
    // Empty for a head that is no picture. The WAV row begins with RIFF just as WebP does, so that
    // word alone must not decide.
    std::optional<QSize> size;
  };
  const Row rows[] = {
      {"PNG", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x3e\x80\0\0\x3e\x80\x08\x02\0\0\0", 29),
       QSize(16000, 16000)},
      {"GIF", QByteArray("GIF89a\x40\x01\xF0\x00", 10), QSize(320, 240)},
      {"BMP top-down",
       QByteArray("BM") + QByteArray(16, '\0') + QByteArray("\x00\x10\x00\x00\x00\xF0\xFF\xFF", 8),
       QSize(4096, 4096)},
      {"JPEG after an APP0 segment",
       QByteArray("\xFF\xD8\xFF\xE0\x00\x04\x00\x00\xFF\xC0\x00\x11\x08\x01\xE0\x02\x80", 17),
       QSize(640, 480)},
      {"WebP VP8X", QByteArray("RIFF\0\0\0\0WEBPVP8X\x0a\0\0\0\0\0\0\0\x7f\x3e\0\x7f\x3e\0", 30),
       QSize(16000, 16000)},
      {"WAV", QByteArray("RIFF\x24\0\0\0WAVEfmt ", 16), std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Only the first bytes are passed, so the size has to come from the header without decoding
    // the picture.
    EXPECT_EQ(stillPictureSize(row.head), row.size);
  }
}

}  // namespace
