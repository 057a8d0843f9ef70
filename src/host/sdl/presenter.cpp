#include "host/sdl/presenter.h"

#include <SDL.h>

namespace zept::host::sdl {
namespace {

constexpr unsigned GL_RENDERER_NAME = 0x1F01;  // GL_RENDERER

// Whether the renderer's drawing is done by a GPU. SDL's software renderer is not, and an
// OpenGL renderer is not when the GL driver rasterises on the CPU (as under Xvfb): there the
// CPU pays for every pass, and the sharp pass is cheaper done by the host itself.
bool renderedByGpu(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0) return false;
  if ((info.flags & SDL_RENDERER_SOFTWARE) != 0) return false;
  const std::string name = info.name ? info.name : "";
  if (name.rfind("opengl", 0) == 0) {
    using GetString = const unsigned char* (*)(unsigned);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* rendererName = getString ? getString(GL_RENDERER_NAME) : nullptr;
    if (rendererName) {
      const std::string gl = reinterpret_cast<const char*>(rendererName);
      for (const char* soft : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"}) {
        if (gl.find(soft) != std::string::npos) return false;
      }
    }
  }
  return true;
}

}  // namespace

Presenter::~Presenter() {
  close();
}

void Presenter::close() {
  if (sharp_) SDL_DestroyTexture(sharp_);
  if (picture_) SDL_DestroyTexture(picture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  sharp_ = picture_ = nullptr;
  renderer_ = nullptr;
}

bool Presenter::open(SDL_Window* window, ScaleFilter filter, bool vsync, std::string& error) {
  filter_ = filter;
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, vsync ? "1" : "0");
  renderer_ = SDL_CreateRenderer(window, -1, vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
  if (!renderer_ && vsync) renderer_ = SDL_CreateRenderer(window, -1, 0);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) {
    error = std::string("cannot draw into the window: ") + SDL_GetError();
    return false;
  }
  sharpOnCpu_ = !renderedByGpu(renderer_) || SDL_RenderTargetSupported(renderer_) != SDL_TRUE;
  return true;
}

void Presenter::texturesLost() {
  // Everything is drawn and uploaded again.
  sharpStale_ = true;
  shownSize_ = Size{};
  windowChanged_ = true;
}

bool Presenter::ensureTexture(SDL_Texture*& texture, Size& current, Size wanted,
                              SDL_TextureAccess access) {
  if (texture && wanted == current) return true;
  if (texture) SDL_DestroyTexture(texture);
  texture =
      SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, access, wanted.width, wanted.height);
  current = texture ? wanted : Size{};
  sharpStale_ = true;
  return texture != nullptr;
}

bool Presenter::show(const uint32_t* rgba, Size picture, bool pictureChanged) {
  if (!renderer_) return false;
  // Asked at every poll of the window: what has not changed costs nothing.
  if (picture != shownSize_) pictureChanged = true;
  if (!pictureChanged && !windowChanged_) return false;
  int outW = 0, outH = 0;
  SDL_GetRendererOutputSize(renderer_, &outW, &outH);
  const Rect box = letterbox(Size{outW, outH});
  const Size boxSize{box.width, box.height};
  if (boxSize.width <= 0 || boxSize.height <= 0) return false;  // minimised
  const ScalePlan plan = scalePlan(picture, boxSize, filter_);
  const bool twoPasses = plan.smooth && plan.sharp != picture;
  shownSize_ = picture;
  if (pictureChanged) sharpStale_ = true;

  // Bars only where the picture leaves room for them.
  if (box.width != outW || box.height != outH) {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
  }
  const SDL_Rect dst{box.x, box.y, box.width, box.height};
  if (sharpOnCpu_) {
    // The final picture is made here and copied to the window pixel for pixel.
    if (!ensureTexture(sharp_, sharpSize_, boxSize, SDL_TEXTUREACCESS_STREAMING)) return false;
    if (sharpStale_) {
      scalePicture(rgba, picture, boxSize, filter_, converted_);
      SDL_UpdateTexture(sharp_, nullptr, converted_.data(), boxSize.width * 4);
      sharpStale_ = false;
      ++uploads_;
    }
    SDL_SetTextureScaleMode(sharp_, SDL_ScaleModeNearest);
    SDL_RenderCopy(renderer_, sharp_, nullptr, &dst);
  } else {
    if (!ensureTexture(picture_, pictureSize_, picture, SDL_TEXTUREACCESS_STREAMING)) {
      return false;
    }
    if (pictureChanged) {
      enlarge(rgba, picture, 1, 1, converted_);
      SDL_UpdateTexture(picture_, nullptr, converted_.data(), picture.width * 4);
      ++uploads_;
    }
    if (twoPasses) {
      if (!ensureTexture(sharp_, sharpSize_, plan.sharp, SDL_TEXTUREACCESS_TARGET)) return false;
      if (sharpStale_) {
        SDL_SetTextureScaleMode(picture_, SDL_ScaleModeNearest);
        SDL_SetRenderTarget(renderer_, sharp_);
        SDL_RenderCopy(renderer_, picture_, nullptr, nullptr);
        SDL_SetRenderTarget(renderer_, nullptr);
        sharpStale_ = false;
      }
      SDL_SetTextureScaleMode(sharp_, SDL_ScaleModeLinear);
      SDL_RenderCopy(renderer_, sharp_, nullptr, &dst);
    } else {
      // One pass: nearest (at a whole multiple, or by choice), or linear (by choice, or where
      // the window is no larger than the picture).
      SDL_SetTextureScaleMode(picture_, plan.smooth ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
      SDL_RenderCopy(renderer_, picture_, nullptr, &dst);
    }
  }
  SDL_RenderPresent(renderer_);
  windowChanged_ = false;
  ++draws_;
  return true;
}

}  // namespace zept::host::sdl
