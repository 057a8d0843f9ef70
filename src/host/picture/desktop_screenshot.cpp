/*
 * Finds the user's pictures folder, stretches a picture to 4:3 and saves it as a PNG under a name
 * made from the local time. The folder comes from the environment, then from the user-dirs file,
 * and at last is the home folder. Saving reserves a free name by creating the file, then has the
 * PNG written to that path.
 */
#include "host/picture/desktop_screenshot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string_view>

#include "host/picture/screenshot.h"

namespace zept::host {
namespace {

constexpr int MAX_NAME_TRIES = 1000;

bool isFolder(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// "$HOME" or "$HOME/..." with the home folder put in; an absolute path as it is; "" for
// anything else.
std::string resolve(std::string_view path, const std::string& home) {
  // The slash or the end must follow, so "$HOMEWORK" is not matched. substr(5) drops "$HOME" and
  // keeps the slash: with home "/home/u", "$HOME/Pictures" becomes "/home/u/Pictures".
  if (path == "$HOME" || path.starts_with("$HOME/")) {
    if (home.empty()) return {};
    return home + std::string(path.substr(5));
  }
  if (path.starts_with('/')) return std::string(path);
  return {};
}

// The XDG_PICTURES_DIR line of a user-dirs file: XDG_PICTURES_DIR="$HOME/Pictures".
std::string fromUserDirs(const std::string& file, const std::string& home) {
  // A file that cannot be opened yields no lines, and so an empty result.
  std::ifstream in(file);
  std::string line;
  std::string found;
  while (std::getline(in, line)) {
    std::string_view text = line;
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    constexpr std::string_view PICTURES_DIR_KEY = "XDG_PICTURES_DIR=";
    if (!text.starts_with(PICTURES_DIR_KEY)) continue;
    text.remove_prefix(PICTURES_DIR_KEY.size());
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
      text.remove_suffix(1);
    }
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
      text = text.substr(1, text.size() - 2);
    }
    found = resolve(text, home);  // the last line counts
  }
  return found;
}

}  // namespace

std::string picturesFolder(const Environment& environment) {
  const char* homeValue = environment("HOME");
  // A relative HOME is treated as unset.
  const std::string home = homeValue && homeValue[0] == '/' ? homeValue : "";
  if (const char* pictures = environment("XDG_PICTURES_DIR"); pictures && *pictures) {
    std::string folder = resolve(pictures, home);
    // A folder that does not exist is passed over and the next source is tried.
    if (!folder.empty() && isFolder(folder)) return folder;
  }
  std::string config;
  if (const char* value = environment("XDG_CONFIG_HOME"); value && value[0] == '/') {
    config = value;
  } else if (!home.empty()) {
    config = home + "/.config";
  }
  if (!config.empty()) {
    std::string folder = fromUserDirs(config + "/user-dirs.dirs", home);
    if (!folder.empty() && isFolder(folder)) return folder;
  }
  // Empty when HOME gave no absolute path.
  return home;
}

// Picks the nearest source pixel, without blending. A 320x200 picture becomes 960x720: row 3 reads
// source row 7 * 200 / 1440 = 0, row 4 reads 9 * 200 / 1440 = 1. picture must hold width times
// height pixels.
void correctTo4x3(const std::vector<uint32_t>& picture, int width, int height,
                  std::vector<uint32_t>& out, int& outWidth, int& outHeight) {
  outWidth = width == 320 ? 960 : width;
  outHeight = outWidth * 3 / 4;
  out.resize(static_cast<size_t>(outWidth) * static_cast<size_t>(outHeight));
  for (int y = 0; y < outHeight; ++y) {
    // The source row whose span holds the centre of this row.
    const int sy = static_cast<int>((int64_t{2} * y + 1) * height / (int64_t{2} * outHeight));
    const uint32_t* row = picture.data() + static_cast<size_t>(sy) * static_cast<size_t>(width);
    uint32_t* dst = out.data() + static_cast<size_t>(y) * static_cast<size_t>(outWidth);
    for (int x = 0; x < outWidth; ++x) {
      // The same rule for columns: from 320 to 960, each source pixel fills three.
      dst[x] = row[(int64_t{2} * x + 1) * width / (int64_t{2} * outWidth)];
    }
  }
}

std::string saveScreenshotPng(const std::string& folder, std::time_t when,
                              const std::vector<uint32_t>& picture, int width, int height,
                              std::string& error) {
  std::tm local{};
  localtime_r(&when, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  // An empty folder gives a relative name, so the file lands in the current directory.
  const std::string stem =
      (folder.empty() || folder.back() == '/' ? folder : folder + "/") + "zept-" + stamp;
  for (int n = 1; n <= MAX_NAME_TRIES; ++n) {
    std::string path = stem;
    // The first try has no number; the second ends in "-2".
    if (n > 1) path.append("-").append(std::to_string(n));
    path.append(".png");
    // Claim the name first, so that no file is ever replaced.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
      // Only a taken name is worth another try; any other failure ends the save at once.
      if (errno == EEXIST) continue;
      error = "cannot save a screenshot as " + path + ": " + std::strerror(errno);
      return {};
    }
    ::close(fd);
    // If writing fails, the claimed file is removed so that no empty or partial picture stays
    // behind.
    if (!writePng(path, picture, width, height, error)) {
      ::unlink(path.c_str());
      return {};
    }
    return path;
  }
  error = "cannot save a screenshot in " + folder + ": every name of this second is taken";
  return {};
}

}  // namespace zept::host
