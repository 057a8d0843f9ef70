/*
 * Turns display memory into pixels or a text dump and writes either to disk. renderPicture sizes
 * the buffer first, then hands it to the text or graphics renderer, which index it without checks
 * of their own. writeScreenshot picks the format from the path, makes the picture or dump, writes
 * it to the output file's write path and commits it last. The file writers report a bare reason,
 * and their callers put the path in front of it.
 */
#include "host/picture/screenshot.h"

#if ZEPT_PNG
#include <png.h>
#endif

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "console/font.h"
#include "host/core/output_files.h"

namespace zept::host {
namespace {

using console::DisplayMemory;

uint32_t paletteColour(const DisplayMemory& memory, uint8_t index) {
  const console::Rgb6& c = memory.palette[index];
  // Level 32, for example, gives (32 * 255 + 31) / 63 = 130.
  return packRgba(levelTo8Bit(c.red), levelTo8Bit(c.green), levelTo8Bit(c.blue));
}

void renderText(const DisplayMemory& memory, std::vector<uint32_t>& rgba) {
  std::array<uint32_t, 16> colours;
  for (int i = 0; i < 16; ++i) colours[i] = paletteColour(memory, static_cast<uint8_t>(i));

  for (int row = 0; row < console::TEXT_ROWS; ++row) {
    for (int column = 0; column < console::TEXT_COLUMNS; ++column) {
      const console::TextCell& cell = memory.text[row * console::TEXT_COLUMNS + column];
      uint32_t foreground = colours[cell.attribute & 0x0F];
      // Three bits pick the background, leaving bit 7 for blinking: attribute 0x9E is colour 14 on
      // colour 1, blinking.
      uint32_t background = colours[(cell.attribute >> 4) & 0x07];
      bool shown = !(cell.attribute & 0x80) || memory.blinkVisible;
      const uint8_t* glyph = console::font::glyph8x16(cell.character);
      // The cursor's position counts from 1, the loops from 0. It shares the blink phase with the
      // characters, so a hidden character and a drawn cursor never meet in one picture.
      bool cursorHere = memory.cursor.visible && memory.blinkVisible &&
                        memory.cursor.row == row + 1 && memory.cursor.column == column + 1;
      for (int line = 0; line < CELL_HEIGHT; ++line) {
        uint8_t bits = shown ? glyph[line] : 0;
        // Both end lines are included; a firstLine below lastLine on the screen draws no cursor.
        if (cursorHere && line >= memory.cursor.firstLine && line <= memory.cursor.lastLine) {
          bits = 0xFF;
        }
        uint32_t* out = &rgba[static_cast<size_t>(row * CELL_HEIGHT + line) * TEXT_PICTURE_WIDTH +
                              column * CELL_WIDTH];
        for (int x = 0; x < 8; ++x) out[x] = (bits & (0x80 >> x)) ? foreground : background;
        // The ninth column stays background even under the cursor, as bits covers only eight
        // pixels.
        out[8] = background;
      }
    }
  }
}

void renderGraphics(const DisplayMemory& memory, std::vector<uint32_t>& rgba) {
  std::array<uint32_t, 256> colours;
  for (int i = 0; i < 256; ++i) colours[i] = paletteColour(memory, static_cast<uint8_t>(i));
  // One pixel is written per index, so rgba must already hold at least pixels.size() entries.
  for (size_t i = 0; i < memory.pixels.size(); ++i) rgba[i] = colours[memory.pixels[i]];
}

constexpr char HEX_DIGITS[] = "0123456789ABCDEF";

void appendHex(std::string& out, uint8_t value) {
  out.push_back(HEX_DIGITS[value >> 4]);
  out.push_back(HEX_DIGITS[value & 15]);
}

}  // namespace

void renderPicture(const DisplayMemory& memory, std::vector<uint32_t>& rgba, int& width,
                   int& height) {
  if (memory.graphics) {
    width = console::GRAPHICS_WIDTH;
    height = console::GRAPHICS_HEIGHT;
    rgba.resize(static_cast<size_t>(width) * height);
    renderGraphics(memory, rgba);
  } else {
    width = TEXT_PICTURE_WIDTH;
    height = TEXT_PICTURE_HEIGHT;
    rgba.resize(static_cast<size_t>(width) * height);
    renderText(memory, rgba);
  }
}

std::string textDump(const DisplayMemory& memory) {
  std::string out;
  if (memory.graphics) {
    out.reserve(static_cast<size_t>(console::GRAPHICS_HEIGHT) * (2 * console::GRAPHICS_WIDTH + 1));
    for (int y = 0; y < console::GRAPHICS_HEIGHT; ++y) {
      for (int x = 0; x < console::GRAPHICS_WIDTH; ++x) {
        appendHex(out, memory.pixels[y * console::GRAPHICS_WIDTH + x]);
      }
      out.push_back('\n');
    }
    return out;
  }
  // Each row gives 80 characters, 160 hex digits and two newlines, 242 in all; 25 rows and the
  // empty line make 6051.
  out.reserve(console::TEXT_ROWS * (3 * console::TEXT_COLUMNS + 2) + 1);
  for (int row = 0; row < console::TEXT_ROWS; ++row) {
    for (int column = 0; column < console::TEXT_COLUMNS; ++column) {
      uint8_t c = memory.text[row * console::TEXT_COLUMNS + column].character;
      out.push_back(c >= 32 && c <= 126 ? static_cast<char>(c) : '?');
    }
    out.push_back('\n');
  }
  out.push_back('\n');
  for (int row = 0; row < console::TEXT_ROWS; ++row) {
    for (int column = 0; column < console::TEXT_COLUMNS; ++column) {
      appendHex(out, memory.text[row * console::TEXT_COLUMNS + column].attribute);
    }
    out.push_back('\n');
  }
  return out;
}

std::optional<ShotFormat> shotFormatOf(std::string_view path) {
  if (path.size() < 5) return std::nullopt;  // a name before the extension
  std::string extension(path.substr(path.size() - 4));
  // tolower takes unsigned char values or EOF, so bytes above 127 must not reach it as negative
  // numbers.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension == ".png") return ShotFormat::PNG;
  if (extension == ".txt") return ShotFormat::TXT;
  return std::nullopt;
}

#if ZEPT_PNG
namespace {

// The PNG file written at path; false with the reason.
bool pngFile(const std::string& path, const std::vector<uint32_t>& rgba, int width, int height,
             std::string& reason) {
  // The alpha byte is dropped: 0x112233FF becomes the bytes 11 22 33.
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
    rgb[3 * i] = static_cast<uint8_t>(rgba[i] >> 24);
    rgb[3 * i + 1] = static_cast<uint8_t>(rgba[i] >> 16);
    rgb[3 * i + 2] = static_cast<uint8_t>(rgba[i] >> 8);
  }
  png_image image;
  // libpng needs this structure zeroed, with its version set, before the first call.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  // Cleared so that an earlier call's error is not reported here; if it stays 0, libpng's own
  // message is used.
  errno = 0;
  if (!png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), width * 3, nullptr)) {
    reason = errno != 0 ? std::string(std::strerror(errno)) : std::string(image.message);
    png_image_free(&image);
    return false;
  }
  return true;
}

}  // namespace

#else
namespace {

// A build without libpng (the browser's) writes the text dumps only.
bool pngFile(const std::string&, const std::vector<uint32_t>&, int, int, std::string& reason) {
  reason = "this build writes no .png pictures (a .txt dump works)";
  return false;
}

}  // namespace
#endif

// Writes straight to path, without the separate write path and commit that writeScreenshot uses.
bool writePng(const std::string& path, const std::vector<uint32_t>& rgba, int width, int height,
              std::string& error) {
  std::string reason;
  if (pngFile(path, rgba, width, height, reason)) return true;
  error = "cannot write " + path + ": " + reason;
  return false;
}

namespace {

// The dump written at path; false with the reason.
bool textFile(const std::string& path, const std::string& dump, std::string& reason) {
  // Binary mode keeps each newline one byte, also where text mode would write two.
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    reason = std::strerror(errno);
    return false;
  }
  bool ok = std::fwrite(dump.data(), 1, dump.size(), file) == dump.size();
  int savedErrno = errno;
  // Closing flushes buffered bytes, so a full disk may show only here; the file is closed even
  // after a short write.
  ok = (std::fclose(file) == 0) && ok;
  if (!ok) {
    reason = std::strerror(savedErrno ? savedErrno : errno);
    return false;
  }
  return true;
}

}  // namespace

bool writeScreenshot(const std::string& path, const DisplayMemory& presented,
                     const DisplayMemory& current, std::string& error) {
  auto format = shotFormatOf(path);
  // Refused before create(), so a path with another extension touches no file.
  if (!format) {
    error = "cannot write " + path + ": a screenshot is a .png or a .txt file";
    return false;
  }
  // Written whole beside its place, then put there: a shot that fails leaves no half file.
  OutputFile output;
  std::string reason;
  bool written = output.create(path, reason);
  if (written && *format == ShotFormat::PNG) {
    std::vector<uint32_t> rgba;
    int width = 0, height = 0;
    renderPicture(presented, rgba, width, height);
    written = pngFile(output.writePath(), rgba, width, height, reason);
  } else if (written) {
    written = textFile(output.writePath(), textDump(current), reason);
  }
  // commit() runs only when creating and writing both succeeded; otherwise reason still holds what
  // the failed step put there.
  if (!written || !output.commit(reason)) {
    error = "cannot write " + path + ": " + reason;
    return false;
  }
  return true;
}

}  // namespace zept::host
