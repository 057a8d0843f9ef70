// Puts the picture into the window: the 4:3 letterbox at the window's real pixel size, scaled
// by the chosen filter (scaling.h; the sharp one: a nearest-neighbour pass to the next whole
// multiple of the picture, then a linear pass down to the final size). It uploads and draws
// only when the picture or the window has changed.
#pragma once

#include <SDL_render.h>
#include <SDL_video.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/picture/scaling.h"

namespace zept::host::sdl {

class Presenter {
 public:
  Presenter() = default;
  ~Presenter();
  Presenter(const Presenter&) = delete;
  Presenter& operator=(const Presenter&) = delete;

  // Creates the renderer for the window, scaling with the given filter; with vsync, a present
  // waits for the display's vertical sync where the renderer can. False with a reason when it
  // cannot.
  bool open(SDL_Window* window, ScaleFilter filter, bool vsync, std::string& error);
  // Destroys the renderer and its textures (before the window goes).
  void close();

  // The window needs drawing again though the picture is the same (exposed, resized, ...).
  void invalidate() { windowChanged_ = true; }
  // The renderer lost its textures' contents.
  void texturesLost();

  // Shows a picture of 0xRRGGBBAA pixels, row by row; pictureChanged says whether it differs
  // from the one shown before. Does nothing when neither it nor the window has changed.
  // Returns whether it presented.
  bool show(const uint32_t* rgba, Size picture, bool pictureChanged);

  // How many pictures were uploaded and how many times the window was drawn.
  uint64_t uploads() const { return uploads_; }
  uint64_t draws() const { return draws_; }

 private:
  // Makes `texture` one of the wanted size (and access), recording it in `current`.
  bool ensureTexture(SDL_Texture*& texture, Size& current, Size wanted, SDL_TextureAccess access);

  SDL_Renderer* renderer_ = nullptr;
  ScaleFilter filter_ = ScaleFilter::SHARP;
  SDL_Texture* picture_ = nullptr;  // the picture at its own size
  SDL_Texture* sharp_ = nullptr;    // the picture at a whole multiple, or at its final size
  Size pictureSize_;                // of picture_
  Size sharpSize_;                  // of sharp_
  Size shownSize_;                  // of the picture last shown
  // Where the renderer's passes cost CPU time anyway (a software renderer, or OpenGL
  // rasterised on the CPU), both passes are done here, in one go, and the result is copied to
  // the window as it is; a GPU does them itself, through a render target.
  bool sharpOnCpu_ = false;
  std::vector<uint32_t> converted_;  // pixels on their way to a texture
  bool windowChanged_ = true;
  bool sharpStale_ = true;  // sharp_ does not hold the current picture
  uint64_t uploads_ = 0, draws_ = 0;
};

}  // namespace zept::host::sdl
