/*
 * Checks the two steps that turn a pressed key into a character the console understands. The first
 * is the table between the display's 256 codes and Unicode, tried in both directions. The second
 * is PcKeyboard, which takes a key's place, what the layout typed and the layout's own key, and
 * gives a console event. It remembers which keys are down and which locks are on, so every test
 * starts with a fresh keyboard and presses the held keys before the key it asks about.
 */
#include "host/input/pc_keys.h"

#include <gtest/gtest.h>

#include <vector>

#include "console/scan_codes.h"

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
    // 127 is left out because its picture is U+2302, and no way back from that is claimed. The
    // loop starts at 32 since code 0 shares the blank with 32 and could not come back as itself.
    if (character == 127) continue;
    SCOPED_TRACE(character);
    EXPECT_EQ(characterFromUnicode(unicodeOfCharacter(uint8_t(character))), character);
  }
}

namespace scan = console::scan;

// What a key event carries: what the layout typed, with Shift, CapsLock and AltGr; where it
// reported nothing (Ctrl held, say), the layout's key with Shift and CapsLock; 0 for the keys
// whose characters are control characters, which the console gives.
TEST(PcKeyboard, CharactersFromWhatTheLayoutTypedOrItsKey) {
  struct Case {
    const char* what;
    std::vector<PcKey> held;
    uint8_t locks;
    PcKey key;
    // Both are Unicode, with 0 for nothing reported, while the expected character is a code page
    // byte. So Shift with a layout key of 0xF6 must give 0x99, the capital in the code page, and
    // not the Latin-1 capital.
    uint32_t typed, layoutKey;
    uint8_t character;
  };
  const PcKey CTRL = plainKey(scan::CTRL), SHIFT = plainKey(scan::LEFT_SHIFT);
  const PcKey ALT_GR = extendedKey(scan::ALT);
  const Case cases[] = {
      {"Enter, whatever the layout says", {}, 0, plainKey(scan::ENTER), '\r', '\r', 0},
      {"keypad Enter", {}, 0, extendedKey(scan::ENTER), 0, 0, 0},
      {"Esc", {}, 0, plainKey(scan::ESC), 27, 27, 0},
      {"Backspace", {}, 0, plainKey(scan::BACKSPACE), 8, 8, 0},
      {"Tab", {}, 0, plainKey(scan::TAB), '\t', '\t', 0},
      {"what was typed, over the key", {}, 0, plainKey(scan::Q), 'a', 'q', 'a'},
      {"a control character typed is nothing typed", {CTRL}, 0, plainKey(scan::Q), 1, 'a', 'a'},
      {"Ctrl+Shift, nothing typed", {CTRL, SHIFT}, 0, plainKey(scan::Q), 0, 'a', 'A'},
      {"CapsLock, nothing typed", {}, console::CAPS_LOCK, plainKey(scan::Q), 0, 'a', 'A'},
      {"Shift with a digit, nothing typed: as on a US keyboard",
       {SHIFT},
       0,
       plainKey(scan::DIGIT_1),
       0,
       '1',
       '!'},
      {"Shift with a letter of Latin-1, nothing typed",
       {SHIFT},
       0,
       plainKey(scan::SEMICOLON),
       0,
       0xF6,
       0x99},
      {"AltGr, nothing typed", {ALT_GR}, 0, plainKey(scan::Q), 0, 'q', 0},
      {"AltGr, typed", {ALT_GR}, 0, plainKey(scan::Q), '@', 'q', '@'},
      {"nothing known", {}, 0, plainKey(scan::Q), 0, 0, 0},
      {"keypad point, a decimal comma", {}, console::NUM_LOCK, plainKey(scan::DEL), ',', 0, ','},
      {"keypad point, NumLock off", {}, 0, plainKey(scan::DEL), 0, 0, 0},
      {"Shift with keypad 5, NumLock off", {SHIFT}, 0, plainKey(scan::KEYPAD_CENTRE), 0, 0, '5'},
      {"keypad minus", {}, 0, plainKey(scan::KEYPAD_MINUS), 0, 0, '-'},
      {"keypad /", {CTRL}, 0, extendedKey(scan::SLASH), 0, 0, '/'},
      {"Home, NumLock on", {}, console::NUM_LOCK, extendedKey(scan::HOME), 0, 0, 0},
      {"PrtSc", {}, 0, extendedKey(scan::KEYPAD_ASTERISK), 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PcKeyboard keys;
    // Without this the right Alt would not count as AltGr, and the case that types nothing with it
    // expects 0, not the layout key's 'q'.
    keys.setRightAltIsAltGr(true);
    keys.setLocks(c.locks);
    // These presses only set up the state. They must come after the locks and before the tested
    // key, whose character depends on both.
    for (PcKey held : c.held) keys.translate({held});
    auto event = keys.translate({c.key, true, c.typed, c.layoutKey});
    ASSERT_TRUE(event);
    EXPECT_EQ(event->character, c.character);
  }
}

// Pause sends the code of NumLock with Ctrl, but it is a key of its own: held together, each is
// released as itself.
TEST(PcKeyboard, PauseIsAPlaceOfItsOwnBesideNumLock) {
  PcKeyboard keys;
  ASSERT_TRUE(keys.translate({plainKey(scan::NUM_LOCK)}));
  auto pause = keys.translate({PAUSE_KEY});
  ASSERT_TRUE(pause);
  EXPECT_EQ(pause->scanCode, scan::NUM_LOCK);
  EXPECT_FALSE(pause->e0);
  // No Ctrl key is down here: the bit belongs to the Pause key's own event.
  EXPECT_EQ(pause->shift, console::CTRL);
  auto pauseUp = keys.translate({PAUSE_KEY, false});
  ASSERT_TRUE(pauseUp);
  EXPECT_EQ(pauseUp->scanCode, scan::NUM_LOCK);
  EXPECT_TRUE(keys.translate({plainKey(scan::NUM_LOCK), false})) << "NumLock is still held";

  // With Ctrl really held, the same place gives Break: another scan code, this time with E0.
  keys.translate({plainKey(scan::CTRL)});
  auto breakKey = keys.translate({PAUSE_KEY});
  ASSERT_TRUE(breakKey);
  EXPECT_EQ(breakKey->scanCode, scan::SCROLL_LOCK);
  EXPECT_TRUE(breakKey->e0);
  // Ctrl and the Pause place are still down. NumLock and the first Pause were released above and
  // must not be counted again.
  EXPECT_EQ(keys.releaseAll().size(), 2u);
}

}  // namespace
}  // namespace zept::host
