// The finished picture: the steady frames' choice and its render, made once per stamp and only
// when pixels are asked for.
#include "host/picture/finished_picture.h"

#include <gtest/gtest.h>

#include "host/picture/screenshot.h"

namespace zept::host {
namespace {

std::vector<uint32_t> rendered(const console::DisplayMemory& memory) {
  std::vector<uint32_t> rgba;
  int width = 0, height = 0;
  renderPicture(memory, rgba, width, height);
  return rgba;
}

TEST(FinishedPicture, RendersEachStampOnceWhenItsPixelsAreFirstAskedFor) {
  console::DisplayMemory memory;
  memory.graphics = true;
  memory.palette[9] = {63, 0, 0};
  FinishedPicture picture;
  EXPECT_EQ(picture.memory(), nullptr) << "nothing yet";
  EXPECT_EQ(picture.stamp(), 0u);

  EXPECT_TRUE(picture.take({&memory, 1}));
  EXPECT_FALSE(picture.take({&memory, 1})) << "the same stamp";
  memory.pixels[0] = 9;  // written before anybody asked for pixels: the render shows it
  EXPECT_EQ(picture.size(), (Size{320, 200}));
  EXPECT_EQ(picture.rgba(), rendered(memory));
  const std::vector<uint32_t> first = picture.rgba();
  memory.pixels[0] = 0;  // under the same stamp nothing is rendered again
  EXPECT_EQ(picture.rgba(), first);

  EXPECT_TRUE(picture.take({&memory, 2}));
  EXPECT_EQ(picture.rgba(), rendered(memory)) << "a new stamp: rendered anew";
  EXPECT_NE(picture.rgba(), first);
  memory.graphics = false;
  EXPECT_TRUE(picture.take({&memory, 3}));
  EXPECT_EQ(picture.size(), (Size{720, 400})) << "the text mode's size";
}

}  // namespace
}  // namespace zept::host
