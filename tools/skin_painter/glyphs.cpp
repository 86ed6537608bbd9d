// SPDX-License-Identifier: GPL-3.0-or-later
#include "glyphs.h"

#include <array>

namespace skin_painter {

namespace {

// A row string must be at least as long as glyphWidth() for its font, because inkAt() indexes it
// without a bounds check. Rows left out of an initializer are empty views, and the height test in
// inkAt() keeps them from being read.
struct Glyph {
  char letter;
  std::array<std::string_view, 11> rows;  // only the first glyphHeight() rows are used
};

constexpr std::array kCaption{
    Glyph{'V',
          {"##....##", "##....##", "##....##", "##....##", "##....##", ".##..##.", ".##..##.", ".##..##.",
           "..####..", "..####..", "...##..."}},
    Glyph{'O',
          {"..####..", ".######.", "##....##", "##....##", "##....##", "##....##", "##....##", "##....##",
           "##....##", ".######.", "..####.."}},
    Glyph{'L',
          {"##......", "##......", "##......", "##......", "##......", "##......", "##......", "##......",
           "##......", "########", "########"}},
    Glyph{'U',
          {"##....##", "##....##", "##....##", "##....##", "##....##", "##....##", "##....##", "##....##",
           "##....##", ".######.", "..####.."}},
    Glyph{'M',
          {"##....##", "###..###", "########", "##.##.##", "##.##.##", "##....##", "##....##", "##....##",
           "##....##", "##....##", "##....##"}},
    Glyph{'E',
          {"########", "########", "##......", "##......", "##......", "######..", "######..", "##......",
           "##......", "########", "########"}},
};

// Lookup goes by the letter field, not by position, so the order of entries is free.
constexpr std::array kDigits{
    Glyph{'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    Glyph{'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    Glyph{'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    Glyph{'3', {"####.", "....#", "....#", ".###.", "....#", "....#", "####."}},
    Glyph{'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    Glyph{'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    Glyph{'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
    Glyph{'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    Glyph{'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    Glyph{'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
};

constexpr std::array kTiny{
    Glyph{'Q', {".#.", "#.#", "#.#", "##.", ".##"}}, Glyph{'U', {"#.#", "#.#", "#.#", "#.#", "###"}},
    Glyph{'O', {".#.", "#.#", "#.#", "#.#", ".#."}}, Glyph{'R', {"##.", "#.#", "##.", "#.#", "#.#"}},
    Glyph{'V', {"#.#", "#.#", "#.#", "#.#", ".#."}}, Glyph{'I', {"###", ".#.", ".#.", ".#.", "###"}},
};

// N is deduced, so tables of different lengths share one search. The returned pointer refers to a
// constexpr table and stays valid for the whole run; nullptr means the font has no such letter.
template <std::size_t N>
const Glyph* find(const std::array<Glyph, N>& font, char letter) {
  for (const Glyph& g : font) {
    if (g.letter == letter) {
      return &g;
    }
  }
  return nullptr;
}

const Glyph* glyphFor(Font font, char letter) {
  switch (font) {
    case Font::Caption:
      return find(kCaption, letter);
    case Font::Digits:
      return find(kDigits, letter);
    case Font::Tiny:
      return find(kTiny, letter);
  }
  return nullptr;
}

}  // namespace

// Must agree with the row strings above: a larger value would make inkAt() read past the end of a
// row.
int glyphWidth(Font font) {
  switch (font) {
    case Font::Caption:
      return 8;
    case Font::Digits:
      return 5;
    case Font::Tiny:
      return 3;
  }
  return 0;
}

int glyphHeight(Font font) {
  switch (font) {
    case Font::Caption:
      return 11;
    case Font::Digits:
      return 7;
    case Font::Tiny:
      return 5;
  }
  return 0;
}

int textWidth(Font font, std::string_view text, int gap) {
  // Without this test an empty text would come out as -gap.
  if (text.empty()) {
    return 0;
  }
  // The last glyph has no gap after it: "10" in Digits with gap 1 is 2 * (5 + 1) - 1 = 11.
  return static_cast<int>(text.size()) * (glyphWidth(font) + gap) - gap;
}

bool inkAt(Font font, std::string_view text, int gap, int left, int top, int x, int y) {
  const int row = y - top;
  // Pixels left of the text must go before the division, which truncates towards zero: x = left -
  // 1 would give index 0 and column -1.
  if (row < 0 || row >= glyphHeight(font) || x < left) {
    return false;
  }
  const int pitch = glyphWidth(font) + gap;
  const int index = (x - left) / pitch;
  const int column = (x - left) % pitch;
  // Columns from the glyph width up to the pitch are the gap. Caption with gap 2 has pitch 10, so
  // x - left = 21 is column 1 of the third letter, while 28 and 29 are blank.
  if (index >= static_cast<int>(text.size()) || column >= glyphWidth(font)) {
    return false;
  }
  const Glyph* g = glyphFor(font, text[static_cast<std::size_t>(index)]);
  // A character the font lacks draws nothing but still takes up its cell, as textWidth() counts
  // it.
  return g != nullptr && g->rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] == '#';
}

}  // namespace skin_painter
