// make_icon: draws zept's application icon, the game's playfield in miniature (yellow walls,
// the computer's blue paddle at the top, the player's red paddle at the bottom, the green
// ball, all on black), into a hicolor icon tree:
//
//   make_icon OUTPUT_DIR [SIZE...]
//
// writes OUTPUT_DIR/NxN/apps/zept.png for N in 16 24 32 48 64 128 256 (or in the sizes given,
// as the page's app manifest wants them) and OUTPUT_DIR/scalable/apps/zept.svg. The shapes are laid
// out once on a 256-unit grid; at the small sizes their edges are moved to whole pixels and every
// stroke is kept at least one pixel wide, so the icon stays sharp where a smooth scaling would blur
// it. Pixels are averaged over 16x16 samples each. On any error the tool names the file and the
// fault and exits with status 1.

#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr double GRID = 256;  // the design's units per icon side
constexpr int SAMPLES_PER_SIDE = 16;
constexpr std::array<int, 7> PNG_SIZES = {16, 24, 32, 48, 64, 128, 256};
// Up to this size edges are moved to whole pixels.
constexpr int SNAP_UP_TO_PX = 64;

struct Rgb {
  uint8_t r, g, b;
};

// The game's colours: its 6-bit levels scaled as round(level * 255 / 63).
constexpr Rgb BLACK{0, 0, 0};
constexpr Rgb WALL_YELLOW{255, 255, 85};
constexpr Rgb COMPUTER_BLUE{85, 85, 255};
constexpr Rgb PLAYER_RED{170, 0, 0};
constexpr Rgb BALL_GREEN{85, 255, 85};

struct Rect {
  double left, top, right, bottom;
};

struct Circle {
  double centreX, centreY, radius;
};

// The icon on the 256-unit grid.
struct Design {
  Rect field{8, 8, 248, 248};  // the black backdrop
  double fieldCornerRadius = 28;
  Rect walls{28, 28, 228, 228};  // outer edge of the yellow walls
  double wallWidth = 12;
  Rect computerPaddle{84, 58, 160, 74};
  Rect playerPaddle{110, 182, 186, 198};
  Circle ball{104, 128, 18};
};

// The shapes at one pixel size, in pixels.
struct Layout {
  Rect field;
  double fieldCornerRadius;
  Rect walls;
  double wallWidth;
  Rect computerPaddle;
  Rect playerPaddle;
  Circle ball;
  Rect ballBox;  // the ball is the part of its circle inside this box
};

Layout layoutFor(int sizePx) {
  const Design d;
  const double scale = sizePx / GRID;
  const bool snap = sizePx <= SNAP_UP_TO_PX;
  // An edge is rounded from the nearer side of the icon, so that the layout stays symmetric.
  auto at = [&](double units) {
    if (!snap) return units * scale;
    if (units <= GRID / 2) return std::round(units * scale);
    return sizePx - std::round((GRID - units) * scale);
  };
  auto width = [&](double units) {
    return snap ? std::max(1.0, std::round(units * scale)) : units * scale;
  };
  auto rect = [&](const Rect& r) {
    Rect out{at(r.left), at(r.top), at(r.right), at(r.bottom)};
    if (snap) {  // never thinner than a pixel
      out.right = std::max(out.right, out.left + 1);
      out.bottom = std::max(out.bottom, out.top + 1);
    }
    return out;
  };
  Layout l;
  l.field = rect(d.field);
  l.fieldCornerRadius = d.fieldCornerRadius * scale;
  l.walls = rect(d.walls);
  l.wallWidth = width(d.wallWidth);
  l.computerPaddle = rect(d.computerPaddle);
  l.playerPaddle = rect(d.playerPaddle);
  if (snap) {
    // A ball of a few pixels: its box on whole pixels, its corners rounded off a little.
    const double side = width(2 * d.ball.radius);
    const double left = std::round(d.ball.centreX * scale - side / 2);
    const double top = std::round(d.ball.centreY * scale - side / 2);
    const Rect box{left, top, left + side, top + side};
    l.ball = {(box.left + box.right) / 2, (box.top + box.bottom) / 2,
              (box.right - box.left) / 2 + 0.25};
    l.ballBox = box;
  } else {
    l.ball = {d.ball.centreX * scale, d.ball.centreY * scale, d.ball.radius * scale};
    l.ballBox = {l.ball.centreX - l.ball.radius, l.ball.centreY - l.ball.radius,
                 l.ball.centreX + l.ball.radius, l.ball.centreY + l.ball.radius};
  }
  return l;
}

bool inside(const Rect& r, double x, double y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

bool insideRounded(const Rect& r, double radius, double x, double y) {
  if (!inside(r, x, y)) return false;
  const double cx = std::clamp(x, r.left + radius, r.right - radius);
  const double cy = std::clamp(y, r.top + radius, r.bottom - radius);
  return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
}

bool inside(const Circle& c, double x, double y) {
  return (x - c.centreX) * (x - c.centreX) + (y - c.centreY) * (y - c.centreY) <=
         c.radius * c.radius;
}

// The colour at one point, or nothing (transparent) outside the backdrop.
bool colourAt(const Layout& l, double x, double y, Rgb& colour) {
  if (!insideRounded(l.field, l.fieldCornerRadius, x, y)) return false;
  const Rect inner{l.walls.left + l.wallWidth, l.walls.top + l.wallWidth,
                   l.walls.right - l.wallWidth, l.walls.bottom - l.wallWidth};
  if (inside(l.ballBox, x, y) && inside(l.ball, x, y)) {
    colour = BALL_GREEN;
  } else if (inside(l.computerPaddle, x, y)) {
    colour = COMPUTER_BLUE;
  } else if (inside(l.playerPaddle, x, y)) {
    colour = PLAYER_RED;
  } else if (inside(l.walls, x, y) && !inside(inner, x, y)) {
    colour = WALL_YELLOW;
  } else {
    colour = BLACK;
  }
  return true;
}

// RGBA rows, colour straight (not premultiplied).
std::vector<uint8_t> render(int sizePx) {
  const Layout layout = layoutFor(sizePx);
  std::vector<uint8_t> pixels(size_t(sizePx) * sizePx * 4);
  constexpr int SAMPLES = SAMPLES_PER_SIDE * SAMPLES_PER_SIDE;
  for (int py = 0; py < sizePx; ++py) {
    for (int px = 0; px < sizePx; ++px) {
      int covered = 0;
      int r = 0, g = 0, b = 0;
      for (int sy = 0; sy < SAMPLES_PER_SIDE; ++sy) {
        for (int sx = 0; sx < SAMPLES_PER_SIDE; ++sx) {
          Rgb c{};
          if (!colourAt(layout, px + (sx + 0.5) / SAMPLES_PER_SIDE,
                        py + (sy + 0.5) / SAMPLES_PER_SIDE, c)) {
            continue;
          }
          ++covered;
          r += c.r;
          g += c.g;
          b += c.b;
        }
      }
      uint8_t* out = &pixels[(size_t(py) * sizePx + px) * 4];
      if (covered > 0) {
        out[0] = uint8_t((r + covered / 2) / covered);
        out[1] = uint8_t((g + covered / 2) / covered);
        out[2] = uint8_t((b + covered / 2) / covered);
      }
      out[3] = uint8_t((covered * 255 + SAMPLES / 2) / SAMPLES);
    }
  }
  return pixels;
}

void writePng(const std::filesystem::path& path, int sizePx, const std::vector<uint8_t>& rgba) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) throw std::runtime_error("cannot create " + path.string());
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    throw std::runtime_error("cannot write " + path.string());
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, png_uint_32(sizePx), png_uint_32(sizePx), 8, PNG_COLOR_TYPE_RGBA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < sizePx; ++y) {
    png_write_row(png, &rgba[size_t(y) * sizePx * 4]);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  if (std::fclose(file) != 0) throw std::runtime_error("cannot write " + path.string());
}

std::string hex(Rgb c) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
  return text;
}

std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

std::string rectElement(const Rect& r, Rgb fill) {
  return "  <rect x=\"" + number(r.left) + "\" y=\"" + number(r.top) + "\" width=\"" +
         number(r.right - r.left) + "\" height=\"" + number(r.bottom - r.top) + "\" fill=\"" +
         hex(fill) + "\"/>\n";
}

// The same design as the PNGs, unsnapped, on the 256-unit grid.
std::string svgText() {
  const Design d;
  const double halfWall = d.wallWidth / 2;
  std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg +=
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" "
      "viewBox=\"0 0 256 256\">\n";
  svg += "  <title>zept</title>\n";
  svg += "  <rect x=\"" + number(d.field.left) + "\" y=\"" + number(d.field.top) + "\" width=\"" +
         number(d.field.right - d.field.left) + "\" height=\"" +
         number(d.field.bottom - d.field.top) + "\" rx=\"" + number(d.fieldCornerRadius) +
         "\" fill=\"" + hex(BLACK) + "\"/>\n";
  svg += "  <rect x=\"" + number(d.walls.left + halfWall) + "\" y=\"" +
         number(d.walls.top + halfWall) + "\" width=\"" +
         number(d.walls.right - d.walls.left - d.wallWidth) + "\" height=\"" +
         number(d.walls.bottom - d.walls.top - d.wallWidth) + "\" fill=\"none\" stroke=\"" +
         hex(WALL_YELLOW) + "\" stroke-width=\"" + number(d.wallWidth) + "\"/>\n";
  svg += rectElement(d.computerPaddle, COMPUTER_BLUE);
  svg += rectElement(d.playerPaddle, PLAYER_RED);
  svg += "  <circle cx=\"" + number(d.ball.centreX) + "\" cy=\"" + number(d.ball.centreY) +
         "\" r=\"" + number(d.ball.radius) + "\" fill=\"" + hex(BALL_GREEN) + "\"/>\n";
  svg += "</svg>\n";
  return svg;
}

void writeText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::filesystem::path appsDir(const std::filesystem::path& root, const std::string& sizeDir) {
  std::filesystem::path dir = root / sizeDir / "apps";
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error) throw std::runtime_error("cannot create " + dir.string() + ": " + error.message());
  return dir;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_icon OUTPUT_DIR [SIZE...]\n");
    return 1;
  }
  std::vector<int> sizes(PNG_SIZES.begin(), PNG_SIZES.end());
  if (argc > 2) sizes.clear();
  for (int i = 2; i < argc; ++i) {
    const int size = std::atoi(argv[i]);
    if (size < 1 || size > 4096) {
      std::fprintf(stderr, "make_icon: %s is not a size of 1 to 4096 pixels\n", argv[i]);
      return 1;
    }
    sizes.push_back(size);
  }
  try {
    const std::filesystem::path root = argv[1];
    for (int size : sizes) {
      const std::string sizeDir = std::to_string(size) + "x" + std::to_string(size);
      writePng(appsDir(root, sizeDir) / "zept.png", size, render(size));
    }
    writeText(appsDir(root, "scalable") / "zept.svg", svgText());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_icon: %s\n", e.what());
    return 1;
  }
  return 0;
}
