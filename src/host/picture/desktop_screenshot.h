// The window's screenshot hot key: the picture as presented, corrected to the 4:3 shape a
// user sees (320x200 graphics as 960x720, the 720x400 text display as 720x540, each pixel
// copied to the nearest place), saved as PNG in the user's pictures folder under a name of
// the moment, zept-YYYYMMDD-HHMMSS.png, with -2, -3... added rather than replacing a file.
//
// The pictures folder is $XDG_PICTURES_DIR; else the XDG_PICTURES_DIR line of the user-dirs
// file ($XDG_CONFIG_HOME/user-dirs.dirs, by default ~/.config/user-dirs.dirs); else the home
// folder ($HOME). A leading $HOME in either is the home folder; a folder that is not absolute
// after that, or does not exist, is passed over. Nothing is run to find it.
#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace zept::host {

// Looks up an environment variable: nullptr when it is not set.
using Environment = std::function<const char*(const char*)>;

// The folder screenshots go to; "" when not even a home folder is known.
std::string picturesFolder(const Environment& environment);

// A picture (0xRRGGBBAA, row by row) of width x height stretched by nearest neighbour to the
// 4:3 size of its display: 320x200 to 960x720, 720x400 to 720x540, any other to the width
// kept and height = width * 3 / 4.
void correctTo4x3(const std::vector<uint32_t>& picture, int width, int height,
                  std::vector<uint32_t>& out, int& outWidth, int& outHeight);

// Creates the file folder/zept-YYYYMMDD-HHMMSS.png (local time of `when`), or with -2, -3...
// when that name is taken, and writes the picture into it. Returns the path, or "" with the
// reason in error.
std::string saveScreenshotPng(const std::string& folder, std::time_t when,
                              const std::vector<uint32_t>& picture, int width, int height,
                              std::string& error);

}  // namespace zept::host
