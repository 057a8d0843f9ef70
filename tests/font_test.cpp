// The console's character sets as converted from the system fonts, and the converter that makes
// them, run on small fonts written by the tests and on the installed fonts.

#include "console/font.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace font = zept::console::font;

namespace {

using Rows = std::vector<uint8_t>;

// Copies one byte per row into a value, so glyphs can be compared with == and used as map keys.
// The pointer carries no length, so height must be the one that belongs to the accessor that
// returned it.
Rows rowsOf(const uint8_t* glyph, int height) {
  return Rows(glyph, glyph + height);
}

// Pairs a glyph accessor with the number of rows behind its pointer. The tests loop over both sets
// and derive their expected shapes from height, so one body checks 8 and 16 rows.
struct CharacterSet {
  const char* name;
  const uint8_t* (*glyph)(uint8_t);
  int height;
};

const CharacterSet CHARACTER_SETS[] = {{"8x8", font::glyph8x8, 8}, {"8x16", font::glyph8x16, 16}};

bool blank(const Rows& rows) {
  return std::all_of(rows.begin(), rows.end(), [](uint8_t row) { return row == 0; });
}

TEST(FontTest, PrintableAsciiGlyphsAreDrawnAndDistinct) {
  for (const auto& set : CHARACTER_SETS) {
    SCOPED_TRACE(set.name);
    // Keyed by shape, with the first code that had it. On a duplicate, emplace leaves the old
    // entry in place and returns it, so the failure message can name both codes that look alike.
    std::map<Rows, int> seen;
    for (int code = 33; code <= 126; ++code) {
      Rows rows = rowsOf(set.glyph(static_cast<uint8_t>(code)), set.height);
      EXPECT_FALSE(blank(rows)) << "code " << code;
      auto [it, fresh] = seen.emplace(rows, code);
      EXPECT_TRUE(fresh) << "code " << code << " looks like code " << it->second;
    }
    EXPECT_NE(rowsOf(set.glyph('A'), set.height), rowsOf(set.glyph('B'), set.height));
  }
}

TEST(FontTest, NulAndSpaceAreBlank) {
  for (const auto& set : CHARACTER_SETS) {
    SCOPED_TRACE(set.name);
    EXPECT_TRUE(blank(rowsOf(set.glyph(0), set.height)));
    EXPECT_TRUE(blank(rowsOf(set.glyph(' '), set.height)));
  }
}

// Block elements have exact shapes whatever the font's style.
TEST(FontTest, BlockElementsFillTheirPartOfTheCell) {
  for (const auto& set : CHARACTER_SETS) {
    SCOPED_TRACE(set.name);
    // 4 rows of 8, or 8 rows of 16. The lower and upper blocks must meet exactly here, with no row
    // shared or left out.
    int half = set.height / 2;
    Rows full(set.height, 0xFF), lower(set.height, 0), upper(set.height, 0);
    std::fill(lower.begin() + half, lower.end(), 0xFF);
    std::fill(upper.begin(), upper.begin() + half, 0xFF);
    EXPECT_EQ(rowsOf(set.glyph(0xDB), set.height), full);
    EXPECT_EQ(rowsOf(set.glyph(0xDC), set.height), lower);
    // These two codes split the cell by columns: 0xF0 lights the four high bits of a row and 0x0F
    // the four low ones, so together they cover all eight pixels.
    EXPECT_EQ(rowsOf(set.glyph(0xDD), set.height), Rows(set.height, 0xF0));
    EXPECT_EQ(rowsOf(set.glyph(0xDE), set.height), Rows(set.height, 0x0F));
    EXPECT_EQ(rowsOf(set.glyph(0xDF), set.height), upper);

    // The shades: light and medium are drawn, dark is the light one's complement.
    Rows light = rowsOf(set.glyph(0xB0), set.height);
    Rows medium = rowsOf(set.glyph(0xB1), set.height);
    Rows dark = rowsOf(set.glyph(0xB2), set.height);
    EXPECT_FALSE(blank(light));
    EXPECT_FALSE(blank(medium));
    EXPECT_NE(light, medium);
    // The cast is needed because ~ works on int: for a light row of 0x22 it gives a negative
    // number, which could not equal the byte 0xDD. Cut back to eight bits, it does.
    for (int row = 0; row < set.height; ++row) EXPECT_EQ(dark[row], uint8_t(~light[row]));
  }
}

TEST(FontTest, BoxDrawingLinesMapToTheirShapes) {
  for (const auto& set : CHARACTER_SETS) {
    SCOPED_TRACE(set.name);
    // Single vertical (0xB3): the same column lit on every row.
    Rows vertical = rowsOf(set.glyph(0xB3), set.height);
    // Counting the first row's value proves that the rows are all the same, but a blank glyph
    // would pass that too. This check rules it out.
    EXPECT_NE(vertical[0], 0);
    EXPECT_EQ(std::count(vertical.begin(), vertical.end(), vertical[0]), set.height);
    // Single horizontal (0xC4): one full row, nothing else lit. The double one (0xCD) may be
    // drawn single where the font has no double lines, but is still only full rows.
    for (auto [code, minRows, maxRows] : {std::tuple{0xC4, 1, 1}, std::tuple{0xCD, 1, 2}}) {
      Rows rows = rowsOf(set.glyph(static_cast<uint8_t>(code)), set.height);
      auto full = std::count(rows.begin(), rows.end(), 0xFF);
      EXPECT_GE(full, minRows) << "code " << code;
      EXPECT_LE(full, maxRows) << "code " << code;
      // Full and empty rows together must make up the whole height, so a single partly lit row
      // fails. With 16 rows and one full one, exactly 15 must be zero.
      EXPECT_EQ(std::count(rows.begin(), rows.end(), 0x00), set.height - full) << "code " << code;
    }
    // A corner (0xDA) differs from the lines it joins.
    Rows corner = rowsOf(set.glyph(0xDA), set.height);
    EXPECT_NE(corner, vertical);
    EXPECT_NE(corner, rowsOf(set.glyph(0xC4), set.height));
  }
}

TEST(FontTest, UpperHalfLettersAreTheirOwnGlyphs) {
  for (const auto& set : CHARACTER_SETS) {
    SCOPED_TRACE(set.name);
    // e with acute (0x82) is drawn, and is neither e nor the glyph at index 0x82 of a font
    // read in file order (which would be some other character entirely); A with diaeresis
    // (0x8E) and the pound sign (0x9C) likewise.
    for (auto [code, base] : {std::pair{0x82, 'e'}, std::pair{0x8E, 'A'}, std::pair{0x9C, 'L'}}) {
      Rows rows = rowsOf(set.glyph(static_cast<uint8_t>(code)), set.height);
      EXPECT_FALSE(blank(rows)) << "code " << code;
      EXPECT_NE(rows, rowsOf(set.glyph(static_cast<uint8_t>(base)), set.height)) << "code " << code;
    }
  }
}

// --- The converter, on fonts written by the tests ---

#if defined(ZEPT_PSF_TO_SOURCE)

// A glyph of the test fonts: its rows are derived from the first code point it is listed
// under, so the output shows which glyph a character was given.
struct TestGlyph {
  // Code points listed one by one. The first also selects the drawn pattern; a glyph with an empty
  // list is stored blank.
  std::vector<char32_t> points;
  // Combining sequences, written after the single points behind a marker. Their members are not
  // code points of this glyph on their own.
  std::vector<std::vector<char32_t>> sequences;
};

// Row 0 holds the low byte of the code point and row 1 the high byte with bit 7 set, so 0x2588
// starts 0x88, 0xA5. The other rows depend on the row number, which exposes rows that are lost or
// swapped: row 2 is 0x85, row 7 is 0x8F. Bit 7 in row 1 keeps every pattern from being blank, even
// the one for space. Height must be at least 2.
Rows patternFor(char32_t point, int height) {
  Rows rows(height);
  for (int row = 0; row < height; ++row) rows[row] = static_cast<uint8_t>(0x81 | (row << 1));
  rows[0] = static_cast<uint8_t>(point & 0xFF);
  rows[1] = static_cast<uint8_t>(0x80 | (point >> 8));
  return rows;
}

// The defaults describe a valid 8x8 PSF2 font, so a test names just the fields in which its font
// departs from that. Designated initializers must follow the order of declaration here.
struct FontSpec {
  bool psf2 = true;
  int width = 8;
  int height = 8;
  bool unicodeTable = true;
  char32_t leaveOut = 0;  // an ASCII character the font lacks
  bool badUtf8 = false;
  // Added to the size stated in the PSF2 header and not to the data itself, so that the two
  // disagree. It has no effect on a PSF1 font, whose header has no such field.
  int bytesPerGlyphDelta = 0;
  size_t truncateTo = 0;  // 0: keep the whole file
};

// ASCII (u and b listed under a second code point too), a full block and a box line, stored in
// reverse order so that glyph indices and codes disagree; e with acute appears only inside a
// combining sequence.
std::vector<TestGlyph> fixtureGlyphs(char32_t leaveOut) {
  std::vector<TestGlyph> glyphs;
  // The order of these entries is the glyph index in the file. With nothing left out, 'A' (65)
  // lands at index 3 + (126 - 65) = 64 while index 65 holds '@', so a converter that took codes
  // for indices would fail.
  glyphs.push_back({{0x2502}, {}});
  glyphs.push_back({{0x2588}, {}});
  // The sequence list has both e plus the combining accent and the ready-made 0x00E9. A converter
  // that read sequence members as single code points would find a glyph for code 0x82, which the
  // mapping test expects to be blank.
  glyphs.push_back({{0x0301}, {{U'e', 0x0301}, {0x00E9}}});
  for (char32_t c = 126; c >= 32; --c) {
    if (c == leaveOut) continue;
    if (c == U'u') {
      glyphs.push_back({{c, 0x00B5}, {}});  // also listed as the micro sign
    } else if (c == U'b') {
      glyphs.push_back({{c, 0x03B2}, {}});  // also as beta, which stands in for sharp s
    } else {
      glyphs.push_back({{c}, {}});
    }
  }
  return glyphs;
}

// Writes one to three bytes, which covers code points up to 0xFFFF. For example 0xB5 becomes C2
// B5, and 0x2588 becomes E2 96 88.
void appendUtf8(std::vector<uint8_t>& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<uint8_t>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<uint8_t>(0xC0 | (c >> 6)));
    out.push_back(static_cast<uint8_t>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<uint8_t>(0xE0 | (c >> 12)));
    out.push_back(static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<uint8_t>(0x80 | (c & 0x3F)));
  }
}

// Low byte first whatever the host's byte order, as PSF headers are little-endian: 32 is written
// as 20 00 00 00.
void appendU32(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void appendU16(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

// Lays out header, glyph bitmaps and Unicode table in that order. The table names no indices: its
// nth entry belongs to the nth bitmap, so both loops must walk the same list in the same order.
std::vector<uint8_t> buildFont(const FontSpec& spec) {
  std::vector<TestGlyph> glyphs = fixtureGlyphs(spec.leaveOut);
  // Rows are padded to whole bytes: width 8 takes one byte, width 9 takes two.
  int bytesPerRow = (spec.width + 7) / 8;
  std::vector<uint8_t> out;
  if (spec.psf2) {
    // The magic and seven 32-bit fields make 32 bytes, the header size stated in the second field.
    // The glyph count comes from the list, so a font with a character left out still has a
    // consistent header.
    out = {0x72, 0xB5, 0x4A, 0x86};
    appendU32(out, 0);
    appendU32(out, 32);
    appendU32(out, spec.unicodeTable ? 1 : 0);
    appendU32(out, static_cast<uint32_t>(glyphs.size()));
    appendU32(out, static_cast<uint32_t>(bytesPerRow * spec.height + spec.bytesPerGlyphDelta));
    appendU32(out, static_cast<uint32_t>(spec.height));
    appendU32(out, static_cast<uint32_t>(spec.width));
  } else {
    // Four bytes in all: two of magic, the mode, in which 0x02 announces a Unicode table, and the
    // height. There is no width field, so spec.width shapes the data of PSF2 fonts in these tests
    // and the width of 8 is implied here.
    out = {0x36, 0x04, static_cast<uint8_t>(spec.unicodeTable ? 0x02 : 0x00),
           static_cast<uint8_t>(spec.height)};
    glyphs.resize(256);  // PSF1 holds 256 glyphs; the rest are unlisted
  }
  for (const auto& glyph : glyphs) {
    // The glyphs that padded a PSF1 font to 256 have no points and are stored as zero rows. They
    // still need their bytes, or the table would start too early.
    Rows rows =
        glyph.points.empty() ? Rows(spec.height, 0) : patternFor(glyph.points[0], spec.height);
    for (uint8_t row : rows) {
      out.push_back(row);
      for (int extra = 1; extra < bytesPerRow; ++extra) out.push_back(0);
    }
  }
  if (spec.unicodeTable) {
    // Each entry is the single points, then every sequence behind its marker, then a terminator.
    // PSF2 can use the bytes 0xFE and 0xFF for this because UTF-8 contains neither; PSF1 uses the
    // 16-bit values 0xFFFE and 0xFFFF. A glyph without points still gets its terminator, which
    // keeps the later entries in step.
    for (const auto& glyph : glyphs) {
      if (spec.psf2) {
        for (char32_t c : glyph.points) appendUtf8(out, c);
        // 0xC3 opens a two-byte character, but the glyph for 'A' has no sequences, so the next
        // byte is the terminator 0xFF and not a continuation byte.
        if (spec.badUtf8 && !glyph.points.empty() && glyph.points[0] == U'A') out.push_back(0xC3);
        for (const auto& sequence : glyph.sequences) {
          out.push_back(0xFE);
          for (char32_t c : sequence) appendUtf8(out, c);
        }
        out.push_back(0xFF);
      } else {
        for (char32_t c : glyph.points) appendU16(out, c);
        for (const auto& sequence : glyph.sequences) {
          appendU16(out, 0xFFFE);
          for (char32_t c : sequence) appendU16(out, c);
        }
        appendU16(out, 0xFFFF);
      }
    }
  }
  // Cutting comes last, so one length can end the file in any part: 20 falls inside the PSF2
  // header, and 32 + 8 * 10 right after the tenth 8x8 glyph. A length beyond the end would add
  // zero bytes instead.
  if (spec.truncateTo != 0) out.resize(spec.truncateTo);
  return out;
}

// Runs the converter as a separate program and judges it by exit status, standard error and the
// files it leaves. Each test has its own directory, named after the process and the test, so
// parallel test processes do not share files.
class ConverterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("zept_font_test_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A directory left by an earlier process with the same number would otherwise bring old
    // outputs into tests that check that a file is absent.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  // Replaces a file of the same name, which lets tests reuse names. The stream closes on return,
  // so the bytes are handed over before a caller starts the converter.
  std::string write(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path(name), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return path(name);
  }

  std::string writeGzip(const std::string& name, const std::vector<uint8_t>& bytes) {
    gzFile file = gzopen(path(name).c_str(), "wb");
    gzwrite(file, bytes.data(), static_cast<unsigned>(bytes.size()));
    // Closing writes out the remaining compressed data and the trailer; until then the file on
    // disk is not a complete gzip stream.
    gzclose(file);
    return path(name);
  }

  struct Run {
    int status;
    std::string errors;
  };

  // The command goes through the shell, so each argument is put in single quotes to keep spaces
  // intact; an argument must not contain a single quote itself. Standard error goes to a file that
  // each run overwrites, so the result holds the messages of this run alone.
  Run convert(const std::vector<std::string>& arguments) {
    std::string command = ZEPT_PSF_TO_SOURCE;
    for (const auto& argument : arguments) command += " '" + argument + "'";
    command += " 2>'" + path("stderr.txt") + "'";
    int raw = std::system(command.c_str());
    std::ifstream in(path("stderr.txt"));
    std::stringstream errors;
    errors << in.rdbuf();
    // std::system returns a wait status, not the exit code, so it has to be unpacked. A run ended
    // by a signal gives -1, which matches none of the statuses the tests expect.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, errors.str()};
  }

  // The rows of one generated array, by character code.
  std::vector<Rows> readArray(const std::string& file, const std::string& name, int height) {
    std::ifstream in(file);
    std::string line;
    // Must equal the generated line character for character. If it is not found, the search runs
    // to the end of the file and the result is empty, which the caller's check for 256 glyphs
    // catches.
    std::string header = "const uint8_t " + name + "[256][" + std::to_string(height) + "] = {";
    while (std::getline(in, line) && line != header) {
    }
    std::vector<Rows> glyphs;
    while (std::getline(in, line) && line != "};") {
      Rows rows;
      // Without a brace, find returns npos and adding 1 wraps to 0, so the line is then read from
      // its start.
      std::istringstream parse(line.substr(line.find('{') + 1));
      std::string value;
      // Stops after height values, so whatever follows the last one is not parsed as a number.
      // stoul accepts the 0x prefix and ends at the first character that is no hex digit, so a
      // closing brace stuck to the last value does no harm.
      while (std::getline(parse, value, ',') && rows.size() < static_cast<size_t>(height)) {
        rows.push_back(static_cast<uint8_t>(std::stoul(value, nullptr, 16)));
      }
      glyphs.push_back(rows);
    }
    return glyphs;
  }

  std::filesystem::path dir_;
};

TEST_F(ConverterTest, MapsCodesThroughTheUnicodeTable) {
  struct Case {
    const char* name;
    bool psf2;
    bool gzip;
  };
  for (const auto& c :
       {Case{"PSF1", false, false}, Case{"PSF2", true, false}, Case{"PSF2 gzip", true, true}}) {
    SCOPED_TRACE(c.name);
    FontSpec small{.psf2 = c.psf2, .height = 8};
    FontSpec tall{.psf2 = c.psf2, .height = 16};
    std::string smallFile =
        c.gzip ? writeGzip("small.psf.gz", buildFont(small)) : write("small.psf", buildFont(small));
    std::string tallFile =
        c.gzip ? writeGzip("tall.psf.gz", buildFont(tall)) : write("tall.psf", buildFont(tall));
    std::string output = path("font_data.cpp");
    Run run = convert({output, smallFile, tallFile});
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors, "");

    for (auto [name, height] : {std::pair{"GLYPHS_8X8", 8}, std::pair{"GLYPHS_8X16", 16}}) {
      SCOPED_TRACE(name);
      std::vector<Rows> glyphs = readArray(output, name, height);
      ASSERT_EQ(glyphs.size(), 256u);
      Rows none(height, 0);
      for (int code = 33; code <= 126; ++code) {
        EXPECT_EQ(glyphs[code], patternFor(static_cast<char32_t>(code), height)) << code;
      }
      // The test font does draw space: its row 0 would be 0x20. Zero rows here show that the
      // converter overrides the font.
      EXPECT_EQ(glyphs[' '], none) << "space is blank whatever the font draws";
      EXPECT_EQ(glyphs[0], none);
      EXPECT_EQ(glyphs[0xDB], patternFor(0x2588, height));
      EXPECT_EQ(glyphs[0xB3], patternFor(0x2502, height));
      // The glyph is drawn from its first point, so row 0 is 0x75 for u and not 0xB5 for the micro
      // sign under which it was looked up.
      EXPECT_EQ(glyphs[0xE6], patternFor(U'u', height)) << "a glyph's second code point";
      EXPECT_EQ(glyphs[0xE1], patternFor(U'b', height)) << "a look-alike code point";
      EXPECT_EQ(glyphs[0x82], none) << "listed only in a combining sequence";
      EXPECT_EQ(glyphs[0x01], none) << "not in the font";
      EXPECT_EQ(glyphs[0xB2], none) << "no light shade to derive the dark shade from";
      Rows lower(height, 0);
      std::fill(lower.begin() + height / 2, lower.end(), 0xFF);
      EXPECT_EQ(glyphs[0xDC], lower) << "drawn though the font lacks it";
    }
  }
}

TEST_F(ConverterTest, RejectsMalformedFontsAndKeepsTheOutput) {
  std::vector<uint8_t> valid = buildFont({});
  struct Case {
    const char* name;
    // Called inside the loop, not while the table is built: many cases write the same file "f", so
    // making them all at once would leave just the last one's bytes. The functions capture this
    // test's locals by reference and must run before it returns.
    std::function<std::string()> file;  // the 8x8 font handed to the converter
    std::string message;
  };
  std::vector<Case> cases = {
      {"missing file", [&] { return path("absent.psf"); }, "cannot read the file"},
      {"directory", [&] { return dir_.string(); }, "cannot read the file"},
      {"empty file", [&] { return write("f", {}); }, "not a PSF console font"},
      {"unknown magic",
       [&] {
         return write("f", {'G', 'I', 'F', '8', '9', 'a', 0, 0});
       },
       "not a PSF console font"},
      {"PSF2 header cut short", [&] { return write("f", buildFont({.truncateTo = 20})); },
       "truncated header"},
      {"PSF1 header cut short",
       [&] { return write("f", buildFont({.psf2 = false, .truncateTo = 3})); }, "truncated header"},
      {"glyphs cut short", [&] { return write("f", buildFont({.truncateTo = 32 + 8 * 10})); },
       "truncated glyph data"},
      {"PSF1 glyphs cut short",
       [&] { return write("f", buildFont({.psf2 = false, .truncateTo = 1000})); },
       "truncated glyph data"},
      {"Unicode table cut short",
       [&] { return write("f", buildFont({.truncateTo = valid.size() - 1})); },
       "truncated Unicode table"},
      {"PSF1 Unicode table cut short",
       [&] {
         // Dropping one byte splits the last 16-bit terminator in half. In the PSF2 case above,
         // the missing byte is the whole terminator of the last glyph.
         std::vector<uint8_t> psf1 = buildFont({.psf2 = false});
         psf1.resize(psf1.size() - 1);
         return write("f", psf1);
       },
       "truncated Unicode table"},
      {"no Unicode table", [&] { return write("f", buildFont({.unicodeTable = false})); },
       "no Unicode table"},
      {"PSF1 without Unicode table",
       [&] { return write("f", buildFont({.psf2 = false, .unicodeTable = false})); },
       "no Unicode table"},
      {"invalid UTF-8", [&] { return write("f", buildFont({.badUtf8 = true})); }, "invalid UTF-8"},
      {"glyph size and bytes disagree",
       [&] { return write("f", buildFont({.bytesPerGlyphDelta = 1})); },
       "bytes per glyph 9 do not match"},
      {"too wide", [&] { return write("f", buildFont({.width = 9})); },
       "glyphs are 9x8, this character set needs 8x8"},
      {"too tall", [&] { return write("f", buildFont({.height = 16})); },
       "glyphs are 8x16, this character set needs 8x8"},
      {"ASCII letter missing", [&] { return write("f", buildFont({.leaveOut = U'q'})); },
       "no glyph for ASCII character 113 ('q')"},
      {"space missing", [&] { return write("f", buildFont({.leaveOut = U' '})); },
       "no glyph for ASCII character 32 (' ')"},
      {"corrupt gzip",
       [&] {
         // The first ten bytes form a proper gzip header, so the file is recognised as compressed.
         // The data after it opens with a reserved deflate block type, so the failure comes from
         // decompressing.
         return write("f", {0x1F, 0x8B, 0x08, 0x00, 0, 0, 0, 0, 0, 0x03, 0xFF, 0xFF, 0xFF, 0xFF});
       },
       "cannot decompress the file"},
      {"gzip cut short",
       [&] {
         // Half of a real gzip file starts correctly and ends before the stream does, so it can be
         // told from a whole one only by reading on to the missing end.
         std::string whole = writeGzip("whole.gz", valid);
         std::vector<uint8_t> bytes(std::filesystem::file_size(whole) / 2);
         std::ifstream(whole, std::ios::binary)
             .read(reinterpret_cast<char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
         return write("f", bytes);
       },
       "cannot decompress the file"},
  };
  // The second font is valid in every case, so an error must come from the first.
  std::string tall = write("tall.psf", buildFont({.height = 16}));
  std::string output = path("font_data.cpp");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Stands for the result of an earlier conversion. Writing it anew for each case shows whether
    // that very run touched the output, even when an earlier case already failed.
    write("font_data.cpp", {'k', 'e', 'p', 't'});
    std::string file = c.file();
    Run run = convert({output, file, tall});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find("psf_to_source: " + file + ": "), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
    std::ifstream in(output);
    std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, "kept");
    EXPECT_FALSE(std::filesystem::exists(output + ".tmp"));
  }
}

TEST_F(ConverterTest, NamesTheFaultyFontAndTheWrongUsage) {
  std::string small = write("small.psf", buildFont({}));
  // The 8x8 font offered as the text mode's 8x16 font.
  Run run = convert({path("out.cpp"), small, small});
  // The same file passes as the first font and fails as the second, so the required size must
  // depend on the argument's place.
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.errors.find(small + ": glyphs are 8x8, this character set needs 8x16"),
            std::string::npos)
      << run.errors;
  EXPECT_FALSE(std::filesystem::exists(path("out.cpp")));

  run = convert({path("out.cpp"), small});
  // Wrong usage has its own status, 2, apart from the 1 for a file that cannot be read, converted
  // or written.
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.errors.find("usage: psf_to_source"), std::string::npos) << run.errors;

  // Both fonts are valid here, so the run gets as far as the output, whose directory does not
  // exist.
  run = convert({path("no/such/dir/out.cpp"), small, write("tall.psf", buildFont({.height = 16}))});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.errors.find("cannot write the file"), std::string::npos) << run.errors;
}

TEST_F(ConverterTest, CopiesTheNoticeIntoTheHeader) {
  std::string small = write("small.psf", buildFont({}));
  std::string tall = write("tall.psf", buildFont({.height = 16}));
  std::string notice = path("NOTICE");
  // The temporary stream closes at the end of the statement, so the converter sees the whole
  // notice. The text mixes a CRLF ending, an empty line and an indented line, each of which has
  // its own expectation below.
  std::ofstream(notice) << "The fonts' terms:\r\n\n    quoted as they stand.\n";
  std::string output = path("font_data.cpp");
  Run run = convert({"--notice", notice, output, small, tall});
  ASSERT_EQ(run.status, 0) << run.errors;
  std::ifstream in(output);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Searching backwards from position 0 can match only at the very start, so this is a test for a
  // prefix.
  EXPECT_EQ(text.rfind("// clang-format off\n", 0), 0u) << "left alone by the formatter";
  size_t header = text.find("#include");
  ASSERT_NE(header, std::string::npos);
  // The carriage return is gone, the empty line is a bare // without a trailing space, and the
  // indentation survives behind the comment sign. The closing empty line separates the notice from
  // what follows.
  EXPECT_NE(text.find("//\n// The fonts' terms:\n//\n//     quoted as they stand.\n\n"),
            std::string::npos)
      << text.substr(0, header);
  EXPECT_LT(text.find("quoted"), header);

  // A notice that cannot be read, or one whose line would swallow the next line of code.
  std::string joining = path("joining");
  std::ofstream(joining) << "ends in \\\n";
  for (auto [file, message] :
       {std::pair{path("absent"), ": cannot read the notice"},
        std::pair{dir_.string(), ": cannot read the notice"},
        std::pair{joining, ":1: a line of the notice ends in a backslash"}}) {
    SCOPED_TRACE(file);
    write("font_data.cpp", {'k', 'e', 'p', 't'});
    run = convert({"--notice", file, output, small, tall});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find("psf_to_source: " + file + message), std::string::npos) << run.errors;
    std::ifstream kept(output);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), std::istreambuf_iterator<char>()),
              "kept");
  }
}

// Binary mode keeps line endings as they are for the exact comparisons. A file that cannot be
// opened gives an empty string, not an error.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The glyph tables in the tree are what the converter makes of the installed fonts, with the
// notice, byte for byte; and the notice quotes the fonts' package word for word.
TEST_F(ConverterTest, CheckedInGlyphsAreTheInstalledFontsConverted) {
  if (!std::filesystem::exists(ZEPT_FONT_8X8_FILE) ||
      !std::filesystem::exists(ZEPT_FONT_8X16_FILE)) {
    GTEST_SKIP() << "the console fonts are not installed (Debian package console-setup-linux)";
  }
  std::string output = path("font_data.cpp");
  Run run = convert(
      {"--notice", ZEPT_GLYPHS_NOTICE_FILE, output, ZEPT_FONT_8X8_FILE, ZEPT_FONT_8X16_FILE});
  ASSERT_EQ(run.status, 0) << run.errors;
  // Compared inside EXPECT_TRUE so that a difference prints the hint below and not both complete
  // files.
  EXPECT_TRUE(readFile(output) == readFile(ZEPT_GLYPHS_SOURCE_FILE))
      << "src/console/glyphs/font_data.cpp differs from the converted fonts: `make fonts` "
         "makes it again";

  // The quoted part: the lines indented by four spaces, and the blank lines between them.
  std::istringstream notice(readFile(ZEPT_GLYPHS_NOTICE_FILE));
  std::string quote, line;
  while (std::getline(notice, line)) {
    if (line.rfind("    ", 0) == 0) {
      quote += line.substr(4) + "\n";
    } else if (line.empty() && !quote.empty()) {
      // Blank lines before the first quoted line are dropped. Those after the last one are still
      // added, as the loop cannot know that the quote has ended; the trimming below leaves a
      // single newline at the end.
      quote += "\n";
    }
  }
  while (!quote.empty() && quote.ends_with("\n\n")) quote.pop_back();
  // An empty quote would be found in any text, so without this a missing or unindented notice
  // would pass.
  ASSERT_FALSE(quote.empty());
  EXPECT_NE(readFile(ZEPT_FONT_COPYRIGHT_FILE).find(quote), std::string::npos)
      << "not found word for word in " ZEPT_FONT_COPYRIGHT_FILE ":\n"
      << quote;
}

#endif  // ZEPT_PSF_TO_SOURCE

}  // namespace
