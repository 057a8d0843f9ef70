#include "host/sdl/presenter.h"

#include <SDL.h>

namespace zept::host::sdl {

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

bool Presenter::open(SDL_Window* window, std::string& error) {
  // No vsync: presenting must never hold the machine back.
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  renderer_ = SDL_CreateRenderer(window, -1, 0);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) {
    error = std::string("cannot draw into the window: ") + SDL_GetError();
    return false;
  }
  targetsSupported_ = SDL_RenderTargetSupported(renderer_) == SDL_TRUE;
  return true;
}

void Presenter::texturesLost() {
  sharpStale_ = true;
  pictureSize_ = Size{};  // upload again
  windowChanged_ = true;
}

bool Presenter::ensureTextures(Size picture, Size sharp) {
  if (!picture_ || picture != pictureSize_) {
    if (picture_) SDL_DestroyTexture(picture_);
    picture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA8888, SDL_TEXTUREACCESS_STREAMING,
                                 picture.width, picture.height);
    if (!picture_) return false;
    pictureSize_ = picture;
  }
  if (targetsSupported_ && sharp != picture && (!sharp_ || sharp != sharpSize_)) {
    if (sharp_) SDL_DestroyTexture(sharp_);
    sharp_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA8888, SDL_TEXTUREACCESS_TARGET,
                               sharp.width, sharp.height);
    sharpSize_ = sharp_ ? sharp : Size{};
    if (sharp_) SDL_SetTextureScaleMode(sharp_, SDL_ScaleModeLinear);
    sharpStale_ = true;
  }
  return true;
}

void Presenter::show(const uint32_t* rgba, Size picture, bool pictureChanged) {
  if (!renderer_) return;
  int outW = 0, outH = 0;
  SDL_GetRendererOutputSize(renderer_, &outW, &outH);
  const Rect box = letterbox(Size{outW, outH});
  const ScalePlan plan = scalePlan(picture, Size{box.width, box.height});

  const bool newTexture = !picture_ || picture != pictureSize_;
  if (!pictureChanged && !newTexture && !windowChanged_) return;
  if (!ensureTextures(picture, plan.sharp)) return;
  if (pictureChanged || newTexture) {
    SDL_UpdateTexture(picture_, nullptr, rgba, picture.width * 4);
    sharpStale_ = true;
    ++uploads_;
  }

  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  const SDL_Rect dst{box.x, box.y, box.width, box.height};
  const bool twoPasses = plan.smooth && plan.sharp != picture && sharp_ != nullptr;
  if (twoPasses) {
    if (sharpStale_) {
      SDL_SetTextureScaleMode(picture_, SDL_ScaleModeNearest);
      SDL_SetRenderTarget(renderer_, sharp_);
      SDL_RenderCopy(renderer_, picture_, nullptr, nullptr);
      SDL_SetRenderTarget(renderer_, nullptr);
      sharpStale_ = false;
    }
    SDL_RenderCopy(renderer_, sharp_, nullptr, &dst);
  } else {
    // One pass: nearest at a whole multiple, smooth when the picture is not enlarged in some
    // axis (a small window) or the renderer has no render targets.
    SDL_SetTextureScaleMode(picture_, plan.smooth ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    SDL_RenderCopy(renderer_, picture_, nullptr, &dst);
  }
  SDL_RenderPresent(renderer_);
  windowChanged_ = false;
  ++draws_;
}

}  // namespace zept::host::sdl
