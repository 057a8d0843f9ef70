// psf_to_source: turns two Linux console fonts (PSF1 or PSF2, gzip-compressed or plain) into
// the C++ source of the console's character sets.
//
//   psf_to_source [--notice NOTICE] OUTPUT.cpp FONT_8x8.psf.gz FONT_8x16.psf.gz
//
// With --notice, the text of the file NOTICE (the fonts' licence notice) is copied into the
// header of OUTPUT as comment lines. The output is the same byte for byte for the same
// arguments and fonts, and clang-format leaves it as it is.
//
// Console fonts are ordered by their Unicode table, not by the PC code page, so each console
// character code is looked up by its Unicode code point in the font's table. Codes 32..126
// must all be present. A missing block element (half blocks, dark shade) is drawn by the tool;
// any other code the font lacks gets a blank glyph, and codes 0 and 32 are always blank. On any
// error the tool names the file and the fault, exits with status 1 and leaves OUTPUT untouched.

#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/input/pc_keys.h"

namespace {

constexpr int CODES = 256;
constexpr int FIRST_ASCII = 32;
constexpr int LAST_ASCII = 126;

// Look-alikes tried when a font lacks the usual code point (the code page's glyphs were drawn
// before Unicode settled on one reading of them).
const std::map<char32_t, std::vector<char32_t>> ALTERNATIVES = {
    {0x00DF, {0x03B2}},                  // sharp s / beta
    {0x00B5, {0x03BC}},                  // micro sign / mu
    {0x03A9, {0x2126}},                  // Omega / ohm sign
    {0x03B4, {0x00F0}},                  // delta / eth
    {0x03C6, {0x03D5, 0x2205, 0x00F8}},  // phi / empty set
    {0x03B5, {0x2208, 0x20AC}},          // epsilon / element of
    {0x2219, {0x00B7, 0x2022}},          // bullet operator / middle dot
    {0x00B7, {0x2219}},
    {0x25A0, {0x25AE}},  // black square / black vertical rectangle
    {0x2022, {0x2219, 0x00B7}},
    {0x25BA, {0x25B6, 0x25B8}},  // pointers right and left
    {0x25C4, {0x25C0, 0x25C2}},
};

// The code points that show a code of the code page (host/pc_keys' table), the usual one
// first; code 0 has none.
std::vector<char32_t> codePointsFor(int code) {
  if (code == 0) return {};
  const char32_t primary = zept::host::unicodeOfCharacter(static_cast<uint8_t>(code));
  std::vector<char32_t> points{primary};
  if (auto it = ALTERNATIVES.find(primary); it != ALTERNATIVES.end()) {
    points.insert(points.end(), it->second.begin(), it->second.end());
  }
  return points;
}

struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Font {
  int width = 0;
  int height = 0;
  int bytesPerRow = 0;
  std::vector<std::vector<uint8_t>> glyphs;     // glyph index -> rows, bytesPerRow each
  std::map<char32_t, size_t> glyphByCodePoint;  // first glyph listed for each code point
};

std::vector<uint8_t> readAll(const std::string& path) {
  if (!std::filesystem::is_regular_file(path)) throw Failure("cannot read the file");
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) throw Failure("cannot open the file");
  std::vector<uint8_t> bytes;
  std::array<uint8_t, 65536> chunk{};
  for (;;) {
    int got = gzread(file, chunk.data(), static_cast<unsigned>(chunk.size()));
    if (got < 0) {
      int code = 0;
      std::string message = gzerror(file, &code);
      gzclose(file);
      throw Failure("cannot decompress the file: " + message);
    }
    if (got == 0) {
      // A compressed stream cut short reads as a clean end; zlib reports it only here.
      int code = Z_OK;
      std::string message = gzerror(file, &code);
      if (code != Z_OK) {
        gzclose(file);
        throw Failure("cannot decompress the file: " + message);
      }
      break;
    }
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + got);
    if (bytes.size() > (64u << 20)) {
      gzclose(file);
      throw Failure("the file is too large for a console font");
    }
  }
  gzclose(file);
  return bytes;
}

// Reads the file in order, failing with a clear message at its end.
class Reader {
 public:
  explicit Reader(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  size_t position() const { return pos_; }
  bool atEnd() const { return pos_ >= bytes_.size(); }
  void seek(size_t pos, const char* what) {
    if (pos > bytes_.size()) throw Failure(std::string("truncated ") + what);
    pos_ = pos;
  }
  uint8_t byte(const char* what) {
    if (pos_ >= bytes_.size()) throw Failure(std::string("truncated ") + what);
    return bytes_[pos_++];
  }
  uint16_t u16(const char* what) {
    uint16_t low = byte(what);
    return static_cast<uint16_t>(low | (byte(what) << 8));
  }
  uint32_t u32(const char* what) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(byte(what)) << (8 * i);
    return value;
  }
  std::vector<uint8_t> take(size_t count, const char* what) {
    if (count > bytes_.size() - pos_) throw Failure(std::string("truncated ") + what);
    std::vector<uint8_t> out(bytes_.begin() + static_cast<std::ptrdiff_t>(pos_),
                             bytes_.begin() + static_cast<std::ptrdiff_t>(pos_ + count));
    pos_ += count;
    return out;
  }

 private:
  const std::vector<uint8_t>& bytes_;
  size_t pos_ = 0;
};

void addMapping(Font& font, char32_t point, size_t glyph) {
  font.glyphByCodePoint.try_emplace(point, glyph);
}

void readGlyphs(Reader& in, Font& font, size_t count) {
  size_t bytesPerGlyph = static_cast<size_t>(font.bytesPerRow) * static_cast<size_t>(font.height);
  for (size_t i = 0; i < count; ++i) font.glyphs.push_back(in.take(bytesPerGlyph, "glyph data"));
}

// PSF1: 2-byte magic, mode, glyph height; 8 pixels wide; 256 or 512 glyphs. The Unicode table
// lists, per glyph, little-endian UCS-2 values ended by 0xFFFF; 0xFFFE starts the combining
// sequences, which a single-byte code page has no use for.
Font readPsf1(Reader& in) {
  constexpr uint8_t MODE_512 = 0x01, MODE_HAS_TABLE = 0x02, MODE_HAS_SEQUENCES = 0x04;
  in.seek(2, "header");
  uint8_t mode = in.byte("header");
  uint8_t height = in.byte("header");
  if (height == 0) throw Failure("glyph height is 0");
  Font font;
  font.width = 8;
  font.height = height;
  font.bytesPerRow = 1;
  readGlyphs(in, font, (mode & MODE_512) ? 512 : 256);
  if (!(mode & (MODE_HAS_TABLE | MODE_HAS_SEQUENCES))) {
    throw Failure("the font has no Unicode table, so its glyphs cannot be mapped to characters");
  }
  for (size_t glyph = 0; glyph < font.glyphs.size(); ++glyph) {
    bool inSequence = false;
    for (;;) {
      uint16_t value = in.u16("Unicode table");
      if (value == 0xFFFF) break;
      if (value == 0xFFFE) {
        inSequence = true;
      } else if (!inSequence) {
        addMapping(font, value, glyph);
      }
    }
  }
  return font;
}

char32_t readUtf8(Reader& in, uint8_t lead) {
  int extra = 0;
  char32_t value = 0;
  if (lead < 0x80) return lead;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    value = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    value = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    value = lead & 0x07;
  } else {
    throw Failure("invalid UTF-8 in the Unicode table");
  }
  for (int i = 0; i < extra; ++i) {
    uint8_t next = in.byte("Unicode table");
    if ((next & 0xC0) != 0x80) throw Failure("invalid UTF-8 in the Unicode table");
    value = (value << 6) | (next & 0x3F);
  }
  static constexpr char32_t SMALLEST[] = {0, 0x80, 0x800, 0x10000};
  if (value < SMALLEST[extra] || value > 0x10FFFF) {
    throw Failure("invalid UTF-8 in the Unicode table");
  }
  return value;
}

// PSF2: 32-byte little-endian header (magic, version, header size, flags, glyph count, bytes
// per glyph, height, width). The Unicode table lists, per glyph, UTF-8 characters ended by
// 0xFF; 0xFE starts the combining sequences.
Font readPsf2(Reader& in) {
  constexpr uint32_t FLAG_HAS_TABLE = 0x01;
  in.seek(4, "header");
  in.u32("header");  // version: 0 is the only one, and later ones keep the layout
  uint32_t headerSize = in.u32("header");
  uint32_t flags = in.u32("header");
  uint32_t count = in.u32("header");
  uint32_t bytesPerGlyph = in.u32("header");
  uint32_t height = in.u32("header");
  uint32_t width = in.u32("header");
  if (headerSize < 32) throw Failure("header size " + std::to_string(headerSize) + " is below 32");
  if (width == 0 || height == 0 || width > 64 || height > 64) {
    throw Failure("glyph size " + std::to_string(width) + "x" + std::to_string(height) +
                  " is not a console font's");
  }
  if (count == 0 || count > 65536) {
    throw Failure("glyph count " + std::to_string(count) + " is out of range");
  }
  Font font;
  font.width = static_cast<int>(width);
  font.height = static_cast<int>(height);
  font.bytesPerRow = static_cast<int>((width + 7) / 8);
  if (bytesPerGlyph != static_cast<uint32_t>(font.bytesPerRow) * height) {
    throw Failure("bytes per glyph " + std::to_string(bytesPerGlyph) + " do not match the " +
                  std::to_string(width) + "x" + std::to_string(height) + " glyph size");
  }
  in.seek(headerSize, "header");
  readGlyphs(in, font, count);
  if (!(flags & FLAG_HAS_TABLE)) {
    throw Failure("the font has no Unicode table, so its glyphs cannot be mapped to characters");
  }
  for (size_t glyph = 0; glyph < font.glyphs.size(); ++glyph) {
    bool inSequence = false;
    for (;;) {
      uint8_t lead = in.byte("Unicode table");
      if (lead == 0xFF) break;
      if (lead == 0xFE) {
        inSequence = true;
        continue;
      }
      char32_t point = readUtf8(in, lead);
      if (!inSequence) addMapping(font, point, glyph);
    }
  }
  return font;
}

Font readFont(const std::string& path) {
  std::vector<uint8_t> bytes = readAll(path);
  Reader in(bytes);
  if (bytes.size() >= 2 && bytes[0] == 0x36 && bytes[1] == 0x04) return readPsf1(in);
  if (bytes.size() >= 4 && bytes[0] == 0x72 && bytes[1] == 0xB5 && bytes[2] == 0x4A &&
      bytes[3] == 0x86) {
    return readPsf2(in);
  }
  throw Failure("not a PSF console font (unknown magic number)");
}

// The block elements are pure geometry, so a font that lacks them still gets them: half
// blocks fill exactly half the cell, and the dark shade is the complement of the light shade.
bool synthesise(char32_t point, const Font& font, std::vector<uint8_t>& rows) {
  size_t height = rows.size();
  for (size_t row = 0; row < height; ++row) {
    switch (point) {
      case 0x2580:
        rows[row] = row < height / 2 ? 0xFF : 0x00;
        break;  // upper half
      case 0x2584:
        rows[row] = row < height / 2 ? 0x00 : 0xFF;
        break;  // lower half
      case 0x258C:
        rows[row] = 0xF0;
        break;  // left half
      case 0x2590:
        rows[row] = 0x0F;
        break;        // right half
      case 0x2593: {  // dark shade
        auto light = font.glyphByCodePoint.find(0x2591);
        if (light == font.glyphByCodePoint.end()) return false;
        rows[row] = static_cast<uint8_t>(~font.glyphs[light->second][row]);
        break;
      }
      default:
        return false;
    }
  }
  return true;
}

using GlyphTable = std::vector<std::vector<uint8_t>>;  // code -> rows, one byte per row

GlyphTable codePageGlyphs(const Font& font, int height) {
  if (font.width != 8 || font.height != height) {
    throw Failure("glyphs are " + std::to_string(font.width) + "x" + std::to_string(font.height) +
                  ", this character set needs 8x" + std::to_string(height));
  }
  GlyphTable table(CODES, std::vector<uint8_t>(static_cast<size_t>(height), 0));
  for (int code = 1; code < CODES; ++code) {
    if (code == ' ') continue;  // blank whatever the font draws
    bool found = false;
    for (char32_t point : codePointsFor(code)) {
      if (auto it = font.glyphByCodePoint.find(point); it != font.glyphByCodePoint.end()) {
        table[static_cast<size_t>(code)] = font.glyphs[it->second];
        found = true;
        break;
      }
    }
    if (!found && !codePointsFor(code).empty()) {
      found = synthesise(codePointsFor(code).front(), font, table[static_cast<size_t>(code)]);
    }
    bool ascii = code >= FIRST_ASCII && code <= LAST_ASCII;
    if (!found && ascii) {
      std::ostringstream message;
      message << "no glyph for ASCII character " << code << " ('" << static_cast<char>(code)
              << "')";
      throw Failure(message.str());
    }
  }
  if (font.glyphByCodePoint.find(U' ') == font.glyphByCodePoint.end()) {
    throw Failure("no glyph for ASCII character 32 (' ')");
  }
  return table;
}

void writeArray(std::ostream& out, const char* name, const GlyphTable& table) {
  size_t height = table[0].size();
  out << "const uint8_t " << name << "[256][" << height << "] = {\n";
  char buffer[8];
  for (size_t code = 0; code < table.size(); ++code) {
    out << "    {";
    for (size_t row = 0; row < height; ++row) {
      std::snprintf(buffer, sizeof buffer, "0x%02x", table[code][row]);
      out << (row ? ", " : "") << buffer;
    }
    std::snprintf(buffer, sizeof buffer, "%02x", static_cast<unsigned>(code));
    out << "},  // 0x" << buffer << "\n";
  }
  out << "};\n\n";
}

// The lines of a notice as comment lines ("// " before each, "//" alone for an empty line).
// A line that ends in a backslash would join the next line to the comment, so it is refused.
std::string commentLines(const std::string& path, const std::string& text) {
  std::string out;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line.back() == '\\') {
      throw Failure(path + ":" + std::to_string(number) +
                    ": a line of the notice ends in a backslash");
    }
    out += line.empty() ? "//\n" : "// " + line + "\n";
  }
  return out;
}

std::string generate(const std::string& small, const GlyphTable& smallTable,
                     const std::string& tall, const GlyphTable& tallTable,
                     const std::string& noticeComment) {
  std::ostringstream out;
  out << "// clang-format off\n"
      << "// The console's character sets, generated by psf_to_source from the console fonts\n"
      << "// " << small << " (8x8) and\n"
      << "// " << tall << " (8x16).\n"
      << "// Do not edit: the converter makes this file again from the same fonts.\n"
      << "// Rows from the top, bit 7 the leftmost pixel; the comment gives the character code.\n";
  if (!noticeComment.empty()) out << "//\n" << noticeComment;
  out << "\n"
      << "#include \"console/font.h\"\n\n"
      << "namespace zept::console::font {\n"
      << "namespace {\n\n";
  writeArray(out, "GLYPHS_8X8", smallTable);
  writeArray(out, "GLYPHS_8X16", tallTable);
  out << "}  // namespace\n\n"
      << "const uint8_t* glyph8x8(uint8_t code) { return GLYPHS_8X8[code]; }\n"
      << "const uint8_t* glyph8x16(uint8_t code) { return GLYPHS_8X16[code]; }\n\n"
      << "}  // namespace zept::console::font\n";
  return out.str();
}

GlyphTable load(const std::string& path, int height) {
  try {
    return codePageGlyphs(readFont(path), height);
  } catch (const Failure& failure) {
    throw Failure(path + ": " + failure.what());
  }
}

// Writes beside the target and renames, so a failed run never leaves half a file.
void writeFile(const std::string& path, const std::string& text) {
  std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
      std::filesystem::remove(temporary);
      throw Failure(path + ": cannot write the file");
    }
  }
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  if (error) {
    std::filesystem::remove(temporary);
    throw Failure(path + ": cannot write the file: " + error.message());
  }
}

std::string readNotice(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!std::filesystem::is_regular_file(path) || !in) {
    throw Failure(path + ": cannot read the notice");
  }
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw Failure(path + ": cannot read the notice");
  return commentLines(path, text);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  std::string notice;
  bool withNotice = arguments.size() == 5 && arguments[0] == "--notice";
  if (arguments.size() != 3 && !withNotice) {
    std::fprintf(stderr,
                 "usage: psf_to_source [--notice NOTICE] OUTPUT.cpp FONT_8x8.psf[.gz] "
                 "FONT_8x16.psf[.gz]\n");
    return 2;
  }
  try {
    if (withNotice) {
      notice = readNotice(arguments[1]);
      arguments.erase(arguments.begin(), arguments.begin() + 2);
    }
    GlyphTable small = load(arguments[1], 8);
    GlyphTable tall = load(arguments[2], 16);
    writeFile(arguments[0], generate(arguments[1], small, arguments[2], tall, notice));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "psf_to_source: %s\n", error.what());
    return 1;
  }
  return 0;
}
