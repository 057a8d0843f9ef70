#include "host/terminal/picture_text.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>

#include "console/font.h"
#include "host/input/pc_keys.h"
#include "host/picture/screenshot.h"

namespace zept::host::terminal {
namespace {

// A cell's pixels as one bit each, a byte a row from the top (bit 7 the leftmost pixel), as the
// font keeps its glyphs.
using Pattern = std::array<uint8_t, GLYPH_PIXELS>;

uint64_t key(const Pattern& pattern) {
  uint64_t k = 0;
  std::memcpy(&k, pattern.data(), sizeof k);
  return k;
}

// The characters text may be read as: letters, digits, punctuation and the accented letters,
// Greek and maths of the code page, not the block and box drawing characters, which the
// picture's own shapes (a paddle, a filled area) may look like.
bool readable(int code) {
  return (code >= 33 && code <= 126) || (code >= 128 && code <= 175) ||
         (code >= 224 && code <= 253);
}

struct Font {
  std::unordered_map<uint64_t, uint8_t> byPattern;
  std::vector<std::pair<uint8_t, Pattern>> glyphs;  // the readable ones, for partial matches
  Font() {
    for (int code = 255; code >= 0; --code) {
      Pattern pattern;
      std::memcpy(pattern.data(), console::font::glyph8x8(uint8_t(code)), GLYPH_PIXELS);
      if (!readable(code) || key(pattern) == 0) continue;
      // The lowest code wins where two glyphs look alike.
      byPattern[key(pattern)] = uint8_t(code);
      glyphs.emplace_back(uint8_t(code), pattern);
    }
    std::reverse(glyphs.begin(), glyphs.end());
  }
};

const Font& font() {
  static const Font INSTANCE;
  return INSTANCE;
}

// The character whose glyph is pattern in the rows of mask (bit y for row y); 0 for none.
uint8_t matchGlyph(const Pattern& pattern, uint8_t mask) {
  if (mask == 0xFF) {
    const auto found = font().byPattern.find(key(pattern));
    return found == font().byPattern.end() ? 0 : found->second;
  }
  for (const auto& [code, glyph] : font().glyphs) {
    bool same = true;
    for (int y = 0; same && y < GLYPH_PIXELS; ++y) {
      same = !(mask >> y & 1) || glyph[size_t(y)] == pattern[size_t(y)];
    }
    if (same) return code;
  }
  return 0;
}

enum class CellKind { PICTURE, BLANK, CHARACTER };

// True where the text cell at (column, row) is black all over, as most of a picture is.
bool blackCell(const console::DisplayMemory& memory, int column, int row) {
  uint64_t lit = 0;
  for (int y = 0; y < GLYPH_PIXELS; ++y) {
    uint64_t pixels = 0;
    std::memcpy(&pixels,
                memory.pixels.data() + size_t(row * GLYPH_PIXELS + y) * console::GRAPHICS_WIDTH +
                    size_t(column * GLYPH_PIXELS),
                sizeof pixels);
    lit |= pixels;
  }
  return lit == 0;
}

// What the text cell at (column, row) holds.
CellKind readCell(const console::DisplayMemory& memory, int column, int row,
                  TextCharacter& character) {
  if (blackCell(memory, column, row)) return CellKind::BLANK;
  // Rows wholly lit may be a line drawn across the glyph: they are left out of the match, so
  // long as enough of the glyph is left to read it by.
  constexpr int MAX_COVERED_ROWS = 2;
  Pattern pattern{};
  uint8_t mask = 0;             // the rows not wholly lit
  uint8_t colour = 0, any = 0;  // the colour of those rows' lit pixels, and of any
  bool oneColour = true, allOneColour = true;
  int covered = 0;
  for (int y = 0; y < GLYPH_PIXELS; ++y) {
    const uint8_t* pixel = memory.pixels.data() +
                           size_t(row * GLYPH_PIXELS + y) * console::GRAPHICS_WIDTH +
                           size_t(column * GLYPH_PIXELS);
    uint8_t bits = 0;
    for (int x = 0; x < GLYPH_PIXELS; ++x) {
      if (pixel[x] == 0) continue;
      bits |= uint8_t(0x80 >> x);
      if (any == 0) any = pixel[x];
      allOneColour = allOneColour && pixel[x] == any;
    }
    pattern[size_t(y)] = bits;
    if (bits == 0xFF) {
      ++covered;
      continue;
    }
    mask |= uint8_t(1 << y);
    for (int x = 0; x < GLYPH_PIXELS; ++x) {
      if (pixel[x] == 0) continue;
      if (colour == 0) colour = pixel[x];
      oneColour = oneColour && pixel[x] == colour;
    }
  }
  if (any == 0) return CellKind::BLANK;
  if (allOneColour) {
    if (const uint8_t code = matchGlyph(pattern, 0xFF); code != 0) {
      character = TextCharacter{code, any, false, 0xFF};
      return CellKind::CHARACTER;
    }
    // The line input's cursor: the cell, or its lower half, inverted in the text's colour.
    for (const uint8_t inverted : {uint8_t(0xFF), uint8_t(0xF0)}) {
      Pattern flipped = pattern;
      for (int y = 0; y < GLYPH_PIXELS; ++y) {
        if (inverted >> y & 1) flipped[size_t(y)] ^= 0xFF;
      }
      const uint8_t code = key(flipped) == 0 ? uint8_t(' ') : matchGlyph(flipped, 0xFF);
      if (code != 0) {
        character = TextCharacter{code, any, true, 0xFF};
        return CellKind::CHARACTER;
      }
    }
  }
  if (covered <= MAX_COVERED_ROWS && colour == 0) return CellKind::BLANK;  // a line across
  if (oneColour && colour != 0 && covered > 0 && covered <= MAX_COVERED_ROWS) {
    if (const uint8_t code = matchGlyph(pattern, mask); code != 0) {
      character = TextCharacter{code, colour, false, mask};
      return CellKind::CHARACTER;
    }
  }
  return CellKind::PICTURE;
}

}  // namespace

std::vector<TextRun> readText(const console::DisplayMemory& memory) {
  std::vector<TextRun> runs;
  if (!memory.graphics) return runs;
  for (int row = 0; row < TEXT_GRID_ROWS; ++row) {
    TextRun run;
    int letters = 0;
    bool blankBefore = false;  // the cell before is a blank that a run may take in
    auto finish = [&] {
      if (letters >= 2) runs.push_back(std::move(run));
      run = TextRun{};
      letters = 0;
    };
    for (int column = 0; column < TEXT_GRID_COLUMNS; ++column) {
      TextCharacter character;
      const CellKind kind = readCell(memory, column, row, character);
      if (kind == CellKind::CHARACTER) {
        if (run.characters.empty()) {
          run.row = row;
          run.column = column;
        } else if (blankBefore) {
          // In the colours of the character before, so that the run is written in one go.
          run.characters.push_back(TextCharacter{' ', run.characters.back().colour, false, 0});
        }
        run.characters.push_back(character);
        if (!character.inverse) ++letters;
        blankBefore = false;
      } else if (kind == CellKind::BLANK && !run.characters.empty() && !blankBefore) {
        blankBefore = true;
      } else {
        finish();
        blankBefore = false;
      }
    }
    finish();
  }
  return runs;
}

void eraseText(const std::vector<TextRun>& runs, console::DisplayMemory& memory) {
  for (const TextRun& run : runs) {
    for (size_t i = 0; i < run.characters.size(); ++i) {
      const TextCharacter& character = run.characters[i];
      for (int y = 0; y < GLYPH_PIXELS; ++y) {
        if (!(character.rowsRead >> y & 1)) continue;
        uint8_t* pixel = memory.pixels.data() +
                         size_t(run.row * GLYPH_PIXELS + y) * console::GRAPHICS_WIDTH +
                         size_t((run.column + int(i)) * GLYPH_PIXELS);
        std::memset(pixel, 0, GLYPH_PIXELS);
      }
    }
  }
}

void drawText(const std::vector<TextRun>& runs, const console::DisplayMemory& memory, CellArea area,
              ColourDepth depth, CellGrid& grid) {
  auto colour = [&](uint8_t index) {
    const console::Rgb6& level = memory.palette[index];
    return colourOf(levelTo8Bit(level.red), levelTo8Bit(level.green), levelTo8Bit(level.blue),
                    depth);
  };
  const Colour black = colour(0);
  for (const TextRun& run : runs) {
    const int length = std::min(int(run.characters.size()), area.columns);
    // The middle of the run's pixels, in the area's cells.
    const int middleX = run.column * GLYPH_PIXELS + int(run.characters.size()) * GLYPH_PIXELS / 2;
    const int middleY = run.row * GLYPH_PIXELS + GLYPH_PIXELS / 2;
    const int row =
        area.row + std::min(middleY * area.rows / console::GRAPHICS_HEIGHT, area.rows - 1);
    int column = area.column + middleX * area.columns / console::GRAPHICS_WIDTH - length / 2;
    column = std::clamp(column, area.column, area.column + area.columns - length);
    for (int i = 0; i < length; ++i) {
      const TextCharacter& character = run.characters[size_t(i)];
      Cell& cell = grid.at(column + i, row);
      cell.codePoint = unicodeOfCharacter(character.code);
      cell.foreground = character.inverse ? black : colour(character.colour);
      cell.background = character.inverse ? colour(character.colour) : black;
    }
  }
}

}  // namespace zept::host::terminal
