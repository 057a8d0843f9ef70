#include "host/pc_keys.h"

#include <gtest/gtest.h>

namespace zept::host {
namespace {

TEST(PcKeys, TheCodePageAsUnicode) {
  struct Case {
    uint8_t character;
    uint32_t codePoint;
  };
  const Case cases[] = {
      {0x00, ' '},    {0x01, 0x263A}, {0x03, 0x2665}, {0x1F, 0x25BC}, {'A', 'A'},
      {0x7F, 0x2302}, {0xB0, 0x2591}, {0xBA, 0x2551}, {0xC9, 0x2554}, {0xCD, 0x2550},
      {0xDB, 0x2588}, {0xDC, 0x2584}, {0xDF, 0x2580}, {0xE1, 0x00DF}, {0xFF, 0x00A0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.character));
    EXPECT_EQ(unicodeOfCharacter(c.character), c.codePoint);
  }
  // What a keyboard types and what the display shows agree on every character a layout has.
  for (int character = 32; character < 256; ++character) {
    if (character == 127) continue;
    SCOPED_TRACE(character);
    EXPECT_EQ(characterFromUnicode(unicodeOfCharacter(uint8_t(character))), character);
  }
}

}  // namespace
}  // namespace zept::host
