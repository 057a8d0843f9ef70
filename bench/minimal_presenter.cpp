// The least a program can do to show a 320x200 picture 70 times a second: a window of the
// given size, one streaming texture, and at every 1/70 s an upload of a changed picture, a
// copy to the whole window and a present, with absolute-deadline sleeps in between. The CPU
// benchmark (sdl_cpu.sh) runs it beside zept at the same window size, as the yardstick of
// what presenting alone costs on this machine.
//
// Usage: minimal_presenter WIDTH HEIGHT SECONDS
#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

constexpr int PICTURE_WIDTH = 320;
constexpr int PICTURE_HEIGHT = 200;
constexpr int64_t NS_PER_SECOND = 1'000'000'000;
constexpr int64_t FRAME_NS = NS_PER_SECOND / 70;

int64_t nowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * NS_PER_SECOND + ts.tv_nsec;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: minimal_presenter WIDTH HEIGHT SECONDS\n");
    return 2;
  }
  const int width = std::atoi(argv[1]);
  const int height = std::atoi(argv[2]);
  const double seconds = std::atof(argv[3]);
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "minimal_presenter: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow("minimal presenter", SDL_WINDOWPOS_CENTERED,
                                        SDL_WINDOWPOS_CENTERED, width, height, 0);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
  SDL_Texture* texture =
      renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                   PICTURE_WIDTH, PICTURE_HEIGHT)
               : nullptr;
  if (!texture) {
    std::fprintf(stderr, "minimal_presenter: %s\n", SDL_GetError());
    return 1;
  }
  std::vector<uint32_t> pixels(PICTURE_WIDTH * PICTURE_HEIGHT, 0xFF000000);
  const int64_t start = nowNs();
  const int64_t end = start + static_cast<int64_t>(seconds * NS_PER_SECOND);
  int64_t deadline = start;
  for (int frame = 0; nowNs() < end; ++frame) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
      if (event.type == SDL_QUIT) return 0;
    }
    // A moving dot, so that every frame is a new picture.
    pixels[(frame * 7) % pixels.size()] ^= 0x00FFFF00;
    SDL_UpdateTexture(texture, nullptr, pixels.data(), PICTURE_WIDTH * 4);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
    deadline += FRAME_NS;
    timespec ts{static_cast<time_t>(deadline / NS_PER_SECOND),
                static_cast<long>(deadline % NS_PER_SECOND)};
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);
  }
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
