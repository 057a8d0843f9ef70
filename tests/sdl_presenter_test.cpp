#include "host/sdl/presenter.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace zept::host::sdl {
namespace {

// A window of SDL's dummy video driver: no display is needed, and its renderer is SDL's
// software renderer, so the host does the scaling itself.
class SdlPresenter : public testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    window_ = SDL_CreateWindow("zept", 0, 0, 960, 720, 0);
    ASSERT_NE(window_, nullptr) << SDL_GetError();
    std::string error;
    ASSERT_TRUE(presenter_.open(window_, ScaleFilter::SHARP, false, error)) << error;
  }
  void TearDown() override {
    presenter_.close();
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
  }

  SDL_Window* window_ = nullptr;
  Presenter presenter_;
};

TEST_F(SdlPresenter, UploadsAndDrawsOnlyWhatChanged) {
  std::vector<uint32_t> picture(320 * 200, 0x0000AAFF);
  presenter_.show(picture.data(), {320, 200}, true);
  EXPECT_EQ(presenter_.uploads(), 1u);
  EXPECT_EQ(presenter_.draws(), 1u);

  presenter_.show(picture.data(), {320, 200}, false);
  EXPECT_EQ(presenter_.uploads(), 1u) << "an unchanged picture is not uploaded again";
  EXPECT_EQ(presenter_.draws(), 1u) << "nor drawn";

  presenter_.invalidate();  // exposed: drawn again from what was uploaded
  presenter_.show(picture.data(), {320, 200}, false);
  EXPECT_EQ(presenter_.draws(), 2u);

  SDL_SetWindowSize(window_, 640, 480);  // a new size: the scaled picture is made again
  presenter_.invalidate();
  presenter_.show(picture.data(), {320, 200}, false);
  EXPECT_EQ(presenter_.uploads(), 2u);
  EXPECT_EQ(presenter_.draws(), 3u);

  std::vector<uint32_t> text(720 * 400, 0xAAAAAAFF);  // a mode switch: a new picture size
  presenter_.show(text.data(), {720, 400}, false);
  EXPECT_EQ(presenter_.uploads(), 3u);
  EXPECT_EQ(presenter_.draws(), 4u);
}

}  // namespace
}  // namespace zept::host::sdl
