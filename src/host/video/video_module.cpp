/*
 * Finds the encoder module on disk, loads it into the process and calls its entry point for each
 * encoder asked for. Both a loaded module and a failed search are remembered, so the places are
 * searched once per process.
 */
#include "host/video/video_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#ifndef ZEPT_MODULE_DIR
#define ZEPT_MODULE_DIR ""
#endif
#ifndef ZEPT_MODULE_FROM_PROGRAM
#define ZEPT_MODULE_FROM_PROGRAM ""
#endif

namespace zept::host {
namespace {

constexpr const char* MODULE_NAME = "zept-video.so";

// The folder the running program is in.
std::string programFolder() {
  std::error_code error;
  // The link leads to the executable itself, so the folder does not depend on the working
  // directory or on how the program was started.
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : self.parent_path().string();
}

}  // namespace

std::unique_ptr<VideoEncoder> loadVideoEncoder(std::string& error) {
  // Loaded once, for the rest of the process: the encoders it makes live in it.
  static void* module = nullptr;
  static std::string why;
  if (!module && why.empty()) {
    std::vector<std::string> places;
    if (const std::string folder = programFolder(); !folder.empty()) {
      places.push_back(folder + "/" + MODULE_NAME);  // a build tree
      if (*ZEPT_MODULE_FROM_PROGRAM != '\0') {
        places.push_back(folder + "/" + ZEPT_MODULE_FROM_PROGRAM + "/" + MODULE_NAME);
      }
    }
    if (*ZEPT_MODULE_DIR != '\0')
      places.push_back(std::string(ZEPT_MODULE_DIR) + "/" + MODULE_NAME);
    for (const std::string& place : places) {
      // A place without a readable file is passed over silently; a file that is there but does not
      // load leaves its reason in why, and the search goes on.
      if (::access(place.c_str(), R_OK) != 0) continue;
      // RTLD_NOW makes a missing library or symbol fail here, with a message, rather than in the
      // middle of encoding. RTLD_LOCAL keeps the module's symbols from resolving references in
      // libraries loaded later.
      module = ::dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (module) break;
      why = place + ": " + ::dlerror();
    }
    if (!module && why.empty()) {
      why = std::string("no ") + MODULE_NAME + " beside the program or in " +
            (*ZEPT_MODULE_DIR != '\0' ? ZEPT_MODULE_DIR : "its module folder");
    }
  }
  if (!module) {
    error = "the video encoder cannot be loaded: " + why;
    return nullptr;
  }
  using Maker = VideoEncoder* (*)();
  const auto make = reinterpret_cast<Maker>(::dlsym(module, "zept_video_encoder"));
  if (!make) {
    error = std::string("the video encoder cannot be loaded: ") + MODULE_NAME + " has no encoder";
    return nullptr;
  }
  return std::unique_ptr<VideoEncoder>(make());
}

}  // namespace zept::host
