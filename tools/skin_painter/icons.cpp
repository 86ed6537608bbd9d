// SPDX-License-Identifier: GPL-3.0-or-later
// The program icon: 16 colours of the standard VGA palette plus a see-through mask, as the
// desktop's classic icons are. Pure red is never used, so its palette place holds the mask.
#include "glyphs.h"
#include "pictures.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

namespace skin_painter {

namespace {

enum Index : uint {
  kBlack = 0,
  kGreen = 2,  // dark green (0, 128, 0)
  kSilver = 7,
  kGrey = 8,
  kMask = 9,  // the VGA palette's pure red, replaced by the transparent mask entry
  kLime = 10,
  kWhite = 15,
};

QList<QRgb> vgaPalette() {
  QList<QRgb> palette{qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
                      qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
                      qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
                      qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};
  palette[kMask] = qRgba(0, 0, 0, 0);
  return palette;
}

// The bird of the emblem, drawn again pixel by pixel at icon size: G dark green, L lime (the
// lit back), k black (the eye), g grey and s silver (the legs), anything else the white ground.
constexpr std::array<std::string_view, 15> kLargeBird{
    "...............GGG....",  //
    "..............GLLGG...",  //
    "LL...........GLkGGGGG.",  //
    ".LGG...LLLLLLGGGGG....",  //
    "..GGGLLLLLLLLGGGG.....",  //
    "...GGGLLLGGGGGGGG.....",  //
    "....GGGGGGGGGGGG......",  //
    ".....GGGGGGGGGGG......",  //
    ".......GGGGGGGG.......",  //
    "........g...s.........",  //
    "........g...s.........",  //
    "........g...s.........",  //
    "........g...s.........",  //
    "........g...s.........",  //
    ".......ggg.sss........",  //
};

constexpr std::array<std::string_view, 7> kSmallBird{
    "........GG.",  //
    "L......GkGG",  //
    ".GGLLLLGG..",  //
    "..GGGGGGG..",  //
    "....GGGG...",  //
    "....s..s...",  //
    "...ss.ss...",  //
};

constexpr std::array<std::string_view, 5> kSmallInitial{
    ".###.",  //
    "#...#",  //
    "#...#",  //
    "#..#.",  //
    ".##.#",  //
};

// The colour of `art` at (x, y), drawn with its top-left corner at (left, top) and each of its
// pixels as a `magnify` × `magnify` block.
template <std::size_t N>
std::optional<uint> artAt(const std::array<std::string_view, N>& art, int left, int top, int x, int y,
                          int magnify = 1) {
  if (x < left || y < top) {
    return std::nullopt;
  }
  const int row = (y - top) / magnify;
  const int column = (x - left) / magnify;
  if (row >= static_cast<int>(N) || column >= static_cast<int>(art[0].size())) {
    return std::nullopt;
  }
  switch (art[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)]) {
    case 'G':
    case '#':
      return kGreen;
    case 'L':
      return kLime;
    case 'k':
      return kBlack;
    case 'g':
      return kGrey;
    case 's':
      return kSilver;
    default:
      return std::nullopt;
  }
}

// Whether the tiny capitals of `text`, each glyph pixel a `magnify` block and the glyphs one
// pixel apart, ink (x, y).
bool magnifiedInkAt(std::string_view text, int magnify, int left, int top, int x, int y) {
  const int pitch = glyphWidth(Font::Tiny) * magnify + 1;
  if (x < left || y < top) {
    return false;
  }
  const auto letter = static_cast<std::size_t>((x - left) / pitch);
  const int inLetter = (x - left) % pitch;
  if (letter >= text.size() || inLetter >= glyphWidth(Font::Tiny) * magnify) {
    return false;
  }
  return inkAt(Font::Tiny, text.substr(letter, 1), 0, 0, 0, inLetter / magnify, (y - top) / magnify);
}

int magnifiedTextWidth(std::string_view text, int magnify) {
  return static_cast<int>(text.size()) * (glyphWidth(Font::Tiny) * magnify + 1) - 1;
}

struct Frame {
  int size;
  int border;    // width of the checkered frame
  uint borderA;  // the two colours of the checker
  uint borderB;
  int cornerRun;  // masked pixels along each edge from each corner
};

constexpr Frame kLarge{32, 2, kGreen, kGrey, 2};
constexpr Frame kSmall{16, 1, kLime, kGreen, 1};

std::optional<uint> framePixel(const Frame& f, int x, int y) {
  const int fromX = std::min(x, f.size - 1 - x);
  const int fromY = std::min(y, f.size - 1 - y);
  if (fromX + fromY < f.cornerRun) {
    return kMask;
  }
  if (fromX < f.border || fromY < f.border) {
    return (x + y) % 2 == 0 ? f.borderA : f.borderB;
  }
  return std::nullopt;
}

constexpr std::string_view kName = "QUORVI";

uint largePixel(int x, int y) {
  if (const auto p = framePixel(kLarge, x, y)) {
    return *p;
  }
  const int textLeft = (kLarge.size - textWidth(Font::Tiny, kName, 1)) / 2;
  if (inkAt(Font::Tiny, kName, 1, textLeft, 22, x, y)) {
    return kGreen;
  }
  return artAt(kLargeBird, 5, 4, x, y).value_or(kWhite);
}

uint smallPixel(int x, int y) {
  if (const auto p = framePixel(kSmall, x, y)) {
    return *p;
  }
  if (const auto p = artAt(kSmallInitial, 6, 10, x, y)) {
    return *p;
  }
  return artAt(kSmallBird, 2, 2, x, y).value_or(kWhite);
}

// The sizes notification areas and task bars ask for between 16 and 32 (22, 24): the small
// design's frame and bird, with the initial twice as large below the bird.
uint mediumPixel(int size, int x, int y) {
  const Frame frame{size, 1, kLime, kGreen, 1};
  if (const auto p = framePixel(frame, x, y)) {
    return *p;
  }
  constexpr int kInitialMagnify = 2;
  const int initialLeft = (size - 5 * kInitialMagnify) / 2;
  if (const auto p = artAt(kSmallInitial, initialLeft, 11, x, y, kInitialMagnify)) {
    return *p;
  }
  return artAt(kSmallBird, (size - 11) / 2, 3, x, y).value_or(kWhite);
}

// 48 pixels: the large design's frame, with wider rounded corners, the small bird three times as large
// and the name in capitals twice as large.
uint extraLargePixel(int x, int y) {
  constexpr int kSize = 48;
  constexpr Frame frame{kSize, 2, kGreen, kGrey, 3};
  if (const auto p = framePixel(frame, x, y)) {
    return *p;
  }
  constexpr int kBirdMagnify = 3;
  constexpr int kTextMagnify = 2;
  const int textLeft = (kSize - magnifiedTextWidth(kName, kTextMagnify)) / 2;
  if (magnifiedInkAt(kName, kTextMagnify, textLeft, 33, x, y)) {
    return kGreen;
  }
  return artAt(kSmallBird, (kSize - 11 * kBirdMagnify) / 2, 6, x, y, kBirdMagnify).value_or(kWhite);
}

uint iconPixel(int size, int x, int y) {
  switch (size) {
    case 16:
      return smallPixel(x, y);
    case 32:
      return largePixel(x, y);
    case 48:
      return extraLargePixel(x, y);
    default:
      return mediumPixel(size, x, y);
  }
}

}  // namespace

QImage paintIcon(int size, int scale) {
  QImage icon(size * scale, size * scale, QImage::Format_Indexed8);
  icon.setColorTable(vgaPalette());
  for (int dy = 0; dy < icon.height(); ++dy) {
    for (int dx = 0; dx < icon.width(); ++dx) {
      // Icons are pixel art: a larger scale repeats each pixel.
      const int x = dx / scale;
      const int y = dy / scale;
      icon.setPixel(dx, dy, iconPixel(size, x, y));
    }
  }
  return icon;
}

}  // namespace skin_painter
