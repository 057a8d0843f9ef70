/*
 * Checks how SDL key reports become PC key events, from single scan codes up to what a console
 * reads. The lower tests feed one translator step by step and look at the scan code, E0 flag,
 * shift state and character it returns, or at the host command it raises instead of an event. The
 * translator keeps the held keys between calls, so the order of presses and releases matters in
 * each sequence. The last tests type whole strokes on a described layout, collect the events and
 * hand them to a console, whose keys or finished line are compared.
 */
#include "host/sdl/key_mapping.h"

#include <SDL_keyboard.h>
#include <gtest/gtest.h>

#include "support/console_fixture.h"

namespace zept::host::sdl {
namespace {

using console::KeyEvent;

// Code and E0 flag are checked as a pair because neither is enough alone: the cursor Up key and
// keypad 8 are both 48h, and only the flag tells them apart.
TEST(SdlKeyMapping, ScancodesBecomeSetOneCodes) {
  struct Case {
    SDL_Scancode scancode;
    uint8_t code;
    bool e0;
  };
  const Case cases[] = {
      {SDL_SCANCODE_ESCAPE, 0x01, false},
      {SDL_SCANCODE_1, 0x02, false},
      {SDL_SCANCODE_0, 0x0B, false},
      {SDL_SCANCODE_Q, 0x10, false},
      {SDL_SCANCODE_RETURN, 0x1C, false},
      {SDL_SCANCODE_A, 0x1E, false},
      {SDL_SCANCODE_Z, 0x2C, false},
      {SDL_SCANCODE_SLASH, 0x35, false},
      {SDL_SCANCODE_SPACE, 0x39, false},
      {SDL_SCANCODE_F1, 0x3B, false},
      {SDL_SCANCODE_F10, 0x44, false},
      {SDL_SCANCODE_F11, 0x57, false},
      {SDL_SCANCODE_F12, 0x58, false},
      {SDL_SCANCODE_NONUSBACKSLASH, 0x56, false},
      // Modifiers: the left ones plain, the right Ctrl and Alt extended.
      {SDL_SCANCODE_LSHIFT, 0x2A, false},
      {SDL_SCANCODE_RSHIFT, 0x36, false},
      {SDL_SCANCODE_LCTRL, 0x1D, false},
      {SDL_SCANCODE_RCTRL, 0x1D, true},
      {SDL_SCANCODE_LALT, 0x38, false},
      {SDL_SCANCODE_RALT, 0x38, true},
      {SDL_SCANCODE_CAPSLOCK, 0x3A, false},
      {SDL_SCANCODE_NUMLOCKCLEAR, 0x45, false},
      {SDL_SCANCODE_SCROLLLOCK, 0x46, false},
      // The separate cursor and editing block: E0.
      {SDL_SCANCODE_UP, 0x48, true},
      {SDL_SCANCODE_LEFT, 0x4B, true},
      {SDL_SCANCODE_RIGHT, 0x4D, true},
      {SDL_SCANCODE_DOWN, 0x50, true},
      {SDL_SCANCODE_HOME, 0x47, true},
      {SDL_SCANCODE_END, 0x4F, true},
      {SDL_SCANCODE_PAGEUP, 0x49, true},
      {SDL_SCANCODE_PAGEDOWN, 0x51, true},
      {SDL_SCANCODE_INSERT, 0x52, true},
      {SDL_SCANCODE_DELETE, 0x53, true},
      {SDL_SCANCODE_PRINTSCREEN, 0x37, true},
      // The keypad: no E0, except its Enter and its slash.
      {SDL_SCANCODE_KP_8, 0x48, false},
      {SDL_SCANCODE_KP_4, 0x4B, false},
      {SDL_SCANCODE_KP_6, 0x4D, false},
      {SDL_SCANCODE_KP_2, 0x50, false},
      {SDL_SCANCODE_KP_5, 0x4C, false},
      {SDL_SCANCODE_KP_0, 0x52, false},
      {SDL_SCANCODE_KP_PERIOD, 0x53, false},
      {SDL_SCANCODE_KP_MULTIPLY, 0x37, false},
      {SDL_SCANCODE_KP_MINUS, 0x4A, false},
      {SDL_SCANCODE_KP_PLUS, 0x4E, false},
      {SDL_SCANCODE_KP_ENTER, 0x1C, true},
      {SDL_SCANCODE_KP_DIVIDE, 0x35, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(SDL_GetScancodeName(c.scancode));
    auto key = pcKeyFor(c.scancode);
    // Fatal, because the lines below read through the optional; a key without a mapping ends the
    // test here, with its name in the trace.
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->scanCode, c.code);
    EXPECT_EQ(key->e0, c.e0);
  }
  // Keys a 101/102-key keyboard does not have.
  for (SDL_Scancode absent : {SDL_SCANCODE_LGUI, SDL_SCANCODE_F13, SDL_SCANCODE_KP_EQUALS,
                              SDL_SCANCODE_MUTE, SDL_SCANCODE_UNKNOWN}) {
    EXPECT_FALSE(pcKeyFor(absent).has_value()) << SDL_GetScancodeName(absent);
  }
}

// A small driver: presses and releases keys the way SDL reports them on a US layout.
class Keys {
 public:
  KeyTranslator translator;
  // Only the locks go in here. Held Shift, Ctrl and Alt are left out, since the translator works
  // them out from the presses and releases it has seen.
  uint16_t mod = 0;  // the lock states SDL reports

  // A text of 0 means the layout typed nothing, which leaves the translator to derive the
  // character from the key and the modifiers. The result is empty when the translator gives the
  // console no event.
  std::optional<KeyEvent> press(SDL_Scancode sc, uint32_t text = 0) {
    return translator.translate({sc, true, usKey(sc), mod, text}).event;
  }
  std::optional<KeyEvent> release(SDL_Scancode sc) {
    return translator.translate({sc, false, usKey(sc), mod, 0}).event;
  }
  // Returns FFh when the press gives no event, which keeps that case apart from 0, an event that
  // carries no printable character. The key is released again so that a later press of it is not
  // taken for a repeat.
  uint8_t characterOf(SDL_Scancode sc, uint32_t text = 0) {
    auto event = press(sc, text);
    release(sc);
    return event ? event->character : 0xFF;
  }

 private:
  static SDL_Keycode usKey(SDL_Scancode sc) {
    // SDL's key codes for printable keys are the characters themselves, so C, two places after A,
    // gives 'a' + 2 = 'c'. Letters are lower case whatever Shift says.
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return 'a' + (sc - SDL_SCANCODE_A);
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return '1' + (sc - SDL_SCANCODE_1);
    switch (sc) {
      // SDL numbers the 0 key after 9, as on the keyboard, so the range above cannot cover it.
      case SDL_SCANCODE_0:
        return '0';
      case SDL_SCANCODE_MINUS:
        return '-';
      case SDL_SCANCODE_LEFTBRACKET:
        return '[';
      case SDL_SCANCODE_SEMICOLON:
        return ';';
      case SDL_SCANCODE_SLASH:
        return '/';
      case SDL_SCANCODE_RETURN:
        return SDLK_RETURN;
      case SDL_SCANCODE_ESCAPE:
        return SDLK_ESCAPE;
      case SDL_SCANCODE_BACKSPACE:
        return SDLK_BACKSPACE;
      case SDL_SCANCODE_TAB:
        return SDLK_TAB;
      case SDL_SCANCODE_SPACE:
        return SDLK_SPACE;
      case SDL_SCANCODE_DELETE:
        return SDLK_DELETE;
      default:
        // Keys that type no character get their scancode with SDL's marker bit set, which keeps
        // them clear of the character codes.
        return SDL_SCANCODE_TO_KEYCODE(sc);
    }
  }
};

TEST(SdlKeyMapping, ShiftStateIsTheStateAfterTheEvent) {
  Keys keys;
  auto shiftDown = keys.press(SDL_SCANCODE_LSHIFT);
  ASSERT_TRUE(shiftDown);
  EXPECT_EQ(shiftDown->shift, console::SHIFT_LEFT);
  // Each press adds its own bit to those already held, so this event has left Shift and Ctrl, and
  // the next one Alt as well.
  EXPECT_EQ(keys.press(SDL_SCANCODE_RCTRL)->shift, console::SHIFT_LEFT | console::CTRL);
  EXPECT_EQ(keys.press(SDL_SCANCODE_RALT)->shift,
            console::SHIFT_LEFT | console::CTRL | console::ALT);
  auto shiftUp = keys.release(SDL_SCANCODE_LSHIFT);
  ASSERT_TRUE(shiftUp);
  EXPECT_TRUE(shiftUp->release);
  EXPECT_EQ(shiftUp->scanCode, 0x2A);
  // The release of Shift no longer carries the Shift bit, while Ctrl and Alt, still held, stay in.
  EXPECT_EQ(shiftUp->shift, console::CTRL | console::ALT);
  // Both go up here so that the lock checks below see no bits but the locks.
  keys.release(SDL_SCANCODE_RCTRL);
  keys.release(SDL_SCANCODE_RALT);

  // The lock bits are taken from the state passed with each report, not from presses of the lock
  // keys: none of them is pressed here.
  keys.mod = KMOD_NUM | KMOD_CAPS | KMOD_SCROLL;
  EXPECT_EQ(keys.press(SDL_SCANCODE_F5)->shift,
            console::NUM_LOCK | console::CAPS_LOCK | console::SCROLL_LOCK);
  EXPECT_EQ(keys.press(SDL_SCANCODE_RSHIFT)->shift,
            console::SHIFT_RIGHT | console::NUM_LOCK | console::CAPS_LOCK | console::SCROLL_LOCK);
}

// A key event carries what the layout types, with Shift and CapsLock, whatever Ctrl and Alt
// say; keys that type no printable character carry 0 (the console gives Enter its 13).
TEST(SdlKeyMapping, CharactersAreTheLayoutsWithShiftAndCapsLockWhateverCtrlAndAltSay) {
  struct Case {
    const char* what;
    // Pressed in this order before the key and never released, as each row has its own translator.
    std::vector<SDL_Scancode> held;
    uint16_t mod;
    SDL_Scancode key;
    uint32_t text;  // what the layout typed, 0: nothing (the layout's key decides)
    // 0 is an event without a printable character. A row whose event went missing would show FFh
    // instead.
    uint8_t character;
  };
  // Where text is given it normally wins, as with the quote on Shift+2, but a control character
  // such as 3 is passed over for the key's own 'c'. Without text, Shift and CapsLock cancel out on
  // a letter and CapsLock leaves digits alone. On the keypad Shift reverses NumLock: with NumLock
  // on, Shift+8 gives 0, and with it off, '8'. A code point outside the code page, such as 0430h,
  // gives 0 rather than falling back to the key's letter.
  const Case cases[] = {
      {"letter", {}, 0, SDL_SCANCODE_A, 'a', 'a'},
      {"letter, no text", {}, 0, SDL_SCANCODE_A, 0, 'a'},
      {"Shift+letter, no text", {SDL_SCANCODE_LSHIFT}, 0, SDL_SCANCODE_A, 0, 'A'},
      {"CapsLock letter, no text", {}, KMOD_CAPS, SDL_SCANCODE_A, 0, 'A'},
      {"Shift+CapsLock letter, no text", {SDL_SCANCODE_RSHIFT}, KMOD_CAPS, SDL_SCANCODE_A, 0, 'a'},
      {"CapsLock digit, no text", {}, KMOD_CAPS, SDL_SCANCODE_1, 0, '1'},
      {"Shift+digit, no text", {SDL_SCANCODE_LSHIFT}, 0, SDL_SCANCODE_1, 0, '!'},
      {"Shift+digit, layout's text", {SDL_SCANCODE_LSHIFT}, 0, SDL_SCANCODE_2, '"', '"'},
      {"a national letter", {}, 0, SDL_SCANCODE_SEMICOLON, 0x00F6, 0x94},
      {"a letter the code page lacks", {}, 0, SDL_SCANCODE_A, 0x0430, 0},
      {"Ctrl+letter", {SDL_SCANCODE_LCTRL}, 0, SDL_SCANCODE_C, 'c', 'c'},
      {"Ctrl+letter, a control character typed", {SDL_SCANCODE_LCTRL}, 0, SDL_SCANCODE_C, 3, 'c'},
      {"Ctrl+Z, no text", {SDL_SCANCODE_RCTRL}, 0, SDL_SCANCODE_Z, 0, 'z'},
      {"Ctrl+Shift+Z, no text",
       {SDL_SCANCODE_RCTRL, SDL_SCANCODE_LSHIFT},
       0,
       SDL_SCANCODE_Z,
       0,
       'Z'},
      {"Ctrl+[", {SDL_SCANCODE_LCTRL}, 0, SDL_SCANCODE_LEFTBRACKET, '[', '['},
      {"Ctrl+digit", {SDL_SCANCODE_LCTRL}, 0, SDL_SCANCODE_2, '2', '2'},
      {"Alt+letter", {SDL_SCANCODE_LALT}, 0, SDL_SCANCODE_Q, 'q', 'q'},
      {"right Alt+letter", {SDL_SCANCODE_RALT}, 0, SDL_SCANCODE_Q, 'q', 'q'},
      {"Enter", {}, 0, SDL_SCANCODE_RETURN, 0, 0},
      {"Ctrl+Enter", {SDL_SCANCODE_LCTRL}, 0, SDL_SCANCODE_RETURN, 0, 0},
      {"keypad Enter", {}, 0, SDL_SCANCODE_KP_ENTER, 0, 0},
      {"Esc", {}, 0, SDL_SCANCODE_ESCAPE, 0, 0},
      {"Backspace", {}, 0, SDL_SCANCODE_BACKSPACE, 0, 0},
      {"Tab", {}, 0, SDL_SCANCODE_TAB, 0, 0},
      {"Space", {}, 0, SDL_SCANCODE_SPACE, ' ', ' '},
      {"Ctrl+Space, no text", {SDL_SCANCODE_LCTRL}, 0, SDL_SCANCODE_SPACE, 0, ' '},
      {"function key", {}, 0, SDL_SCANCODE_F1, 0, 0},
      {"cursor key", {}, 0, SDL_SCANCODE_UP, 0, 0},
      {"Del", {}, 0, SDL_SCANCODE_DELETE, 0, 0},
      {"keypad 8, NumLock on", {}, KMOD_NUM, SDL_SCANCODE_KP_8, '8', '8'},
      {"Ctrl+keypad 8, NumLock on", {SDL_SCANCODE_LCTRL}, KMOD_NUM, SDL_SCANCODE_KP_8, 0, '8'},
      {"keypad 8, NumLock off", {}, 0, SDL_SCANCODE_KP_8, 0, 0},
      {"Shift+keypad 8, NumLock on", {SDL_SCANCODE_LSHIFT}, KMOD_NUM, SDL_SCANCODE_KP_8, 0, 0},
      {"Shift+keypad 8, NumLock off", {SDL_SCANCODE_LSHIFT}, 0, SDL_SCANCODE_KP_8, 0, '8'},
      {"keypad point, decimal comma", {}, KMOD_NUM, SDL_SCANCODE_KP_PERIOD, ',', ','},
      {"keypad *", {}, 0, SDL_SCANCODE_KP_MULTIPLY, 0, '*'},
      {"keypad /", {}, 0, SDL_SCANCODE_KP_DIVIDE, 0, '/'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new translator for each row, so that modifiers held in one row do not reach the next.
    Keys keys;
    keys.mod = c.mod;
    for (SDL_Scancode h : c.held) keys.press(h);
    EXPECT_EQ(keys.characterOf(c.key, c.text), c.character);
  }
}

TEST(SdlKeyMapping, RightAltAsAltGrTypesTheLayoutsThirdLevel) {
  Keys keys;
  // Set before right Alt goes down, so that its press is already handled as AltGr.
  keys.translator.setRightAltIsAltGr(true);
  keys.press(SDL_SCANCODE_RALT);
  auto at = keys.press(SDL_SCANCODE_Q, '@');
  ASSERT_TRUE(at);
  EXPECT_EQ(at->character, '@');
  EXPECT_FALSE(at->shift & console::ALT) << "AltGr is the layout's shift, not an Alt";
  keys.release(SDL_SCANCODE_Q);
  // With AltGr held, a missing text means no character. Falling back to the layout's key, as
  // happens without AltGr, would give 'w' here.
  EXPECT_EQ(keys.characterOf(SDL_SCANCODE_W), 0);  // nothing on that level
  keys.release(SDL_SCANCODE_RALT);
  keys.press(SDL_SCANCODE_LALT);
  auto altQ = keys.press(SDL_SCANCODE_Q, 'q');
  ASSERT_TRUE(altQ);
  EXPECT_TRUE(altQ->shift & console::ALT) << "the left Alt stays an Alt";
}

// The second press comes with no release in between, as SDL reports a key that is held down. It is
// passed on as another press, yet the key counts as held once, so one release ends it and a second
// finds nothing to release.
TEST(SdlKeyMapping, AutoRepeatArrivesAsFurtherPresses) {
  Keys keys;
  auto first = keys.press(SDL_SCANCODE_F5);
  auto again = keys.press(SDL_SCANCODE_F5);
  ASSERT_TRUE(first && again);
  EXPECT_FALSE(again->release);
  EXPECT_EQ(again->scanCode, 0x3F);
  auto up = keys.release(SDL_SCANCODE_F5);
  ASSERT_TRUE(up);
  EXPECT_TRUE(up->release);
  EXPECT_FALSE(keys.release(SDL_SCANCODE_F5)) << "a key is released only once";
}

TEST(SdlKeyMapping, PauseBreakAndSysReqTakeTheirCodesFromTheModifiers) {
  Keys keys;
  // No Ctrl is down here, so the Ctrl bit expected below comes from the Pause key itself.
  auto pause = keys.press(SDL_SCANCODE_PAUSE);
  ASSERT_TRUE(pause);
  EXPECT_EQ(pause->scanCode, 0x45);
  EXPECT_FALSE(pause->e0);
  EXPECT_TRUE(pause->shift & console::CTRL) << "Pause comes as Ctrl with NumLock";
  EXPECT_EQ(pause->character, 0);
  keys.release(SDL_SCANCODE_PAUSE);

  // With Ctrl really held the same key turns into Break, with the code 46h after E0 instead of a
  // plain 45h.
  keys.press(SDL_SCANCODE_LCTRL);
  auto breakKey = keys.press(SDL_SCANCODE_PAUSE);
  ASSERT_TRUE(breakKey);
  EXPECT_EQ(breakKey->scanCode, 0x46);
  EXPECT_TRUE(breakKey->e0);
  // Ctrl goes up first on purpose. Working the code out again from the modifiers of the moment
  // would release 45h and leave the pressed 46h down, so the translator has to go by what it sent
  // on the press.
  keys.release(SDL_SCANCODE_LCTRL);
  // The release matches the press even though Ctrl went up in between.
  auto breakUp = keys.release(SDL_SCANCODE_PAUSE);
  ASSERT_TRUE(breakUp);
  EXPECT_EQ(breakUp->scanCode, 0x46);
  EXPECT_TRUE(breakUp->e0);

  keys.press(SDL_SCANCODE_LALT);
  auto sysReq = keys.press(SDL_SCANCODE_PRINTSCREEN);
  ASSERT_TRUE(sysReq);
  // Print Screen gives 37h with E0 when pressed alone; Alt changes it to a plain 54h.
  EXPECT_EQ(sysReq->scanCode, 0x54);
  EXPECT_FALSE(sysReq->e0);
}

TEST(SdlKeyMapping, AltEnterBelongsToTheHost) {
  KeyTranslator translator;
  auto send = [&](SDL_Scancode sc, bool pressed) {
    return translator.translate({sc, pressed, SDL_SCANCODE_TO_KEYCODE(sc), 0, 0});
  };
  EXPECT_TRUE(send(SDL_SCANCODE_LALT, true).event);  // Alt itself reaches the console
  // The host takes this press, so the result holds a command and no event.
  Translation hot = send(SDL_SCANCODE_RETURN, true);
  EXPECT_TRUE(hot.toggleFullscreen);
  EXPECT_FALSE(hot.event);
  // A further press without a release is a repeat. It must not toggle again, or holding the keys
  // would flip the window back and forth, and it must not slip through to the console either.
  Translation repeat = send(SDL_SCANCODE_RETURN, true);
  EXPECT_FALSE(repeat.toggleFullscreen);
  EXPECT_FALSE(repeat.event);
  // The console never saw the press, so a release would be one without its match.
  EXPECT_FALSE(send(SDL_SCANCODE_RETURN, false).event) << "nor does its release";
  EXPECT_TRUE(send(SDL_SCANCODE_LALT, false).event);

  // Enter alone, and Enter held before Alt went down, are the console's.
  EXPECT_TRUE(send(SDL_SCANCODE_RETURN, true).event);
  // Enter is still down from the line above and the console has its press. Alt arriving now does
  // not turn the repeats into the host's key; they keep going where the first press went.
  send(SDL_SCANCODE_RALT, true);
  Translation held = send(SDL_SCANCODE_RETURN, true);
  EXPECT_FALSE(held.toggleFullscreen);
  EXPECT_TRUE(held.event);
}

TEST(SdlKeyMapping, CtrlAltSBelongsToTheHostByTheLayoutsLetter) {
  KeyTranslator translator;
  // The layout's key is passed separately from the place, so that the two can disagree further
  // down.
  auto send = [&](SDL_Scancode sc, bool pressed, SDL_Keycode layoutKey) {
    return translator.translate({sc, pressed, layoutKey, 0, 0});
  };
  auto plain = [&](SDL_Scancode sc, bool pressed) {
    // S needs its letter, because the scancode conversion gives a marked code that is not 's' and
    // the shortcut would not be recognised.
    return send(sc, pressed, sc == SDL_SCANCODE_S ? SDLK_s : SDL_SCANCODE_TO_KEYCODE(sc));
  };
  // S alone, Ctrl+S and Alt+S are the console's.
  EXPECT_TRUE(plain(SDL_SCANCODE_S, true).event);
  EXPECT_TRUE(plain(SDL_SCANCODE_S, false).event);
  // Ctrl stays down from here to the end of the test, and right Alt joins it below; the later
  // steps rely on both.
  plain(SDL_SCANCODE_LCTRL, true);
  Translation ctrlS = plain(SDL_SCANCODE_S, true);
  EXPECT_TRUE(ctrlS.event);
  EXPECT_FALSE(ctrlS.saveScreenshot);
  plain(SDL_SCANCODE_S, false);

  // Ctrl+Alt+S: the host's, press, repeat and release.
  EXPECT_TRUE(plain(SDL_SCANCODE_RALT, true).event) << "the modifiers reach the console";
  Translation hot = plain(SDL_SCANCODE_S, true);
  EXPECT_TRUE(hot.saveScreenshot);
  EXPECT_FALSE(hot.event);
  // Same key, not yet released: one press saves one screenshot, however long it is held.
  Translation repeat = send(SDL_SCANCODE_S, true, SDLK_s);
  EXPECT_FALSE(repeat.saveScreenshot);
  EXPECT_FALSE(repeat.event);
  EXPECT_FALSE(plain(SDL_SCANCODE_S, false).event);

  // The key the layout puts S on counts, wherever it is; the place of S with another letter
  // does not.
  Translation moved = send(SDL_SCANCODE_D, true, SDLK_s);
  // The key at D's place types s on this layout, so it saves the screenshot.
  EXPECT_TRUE(moved.saveScreenshot);
  send(SDL_SCANCODE_D, false, SDLK_s);
  Translation other = send(SDL_SCANCODE_S, true, SDLK_o);
  EXPECT_FALSE(other.saveScreenshot);
  // At S's place the layout has o here, so Ctrl+Alt with that key is an ordinary key for the
  // console.
  EXPECT_TRUE(other.event);
}

TEST(SdlKeyMapping, CtrlAltUpDownAndMAreTheVolumesKeys) {
  KeyTranslator translator;
  auto send = [&](SDL_Scancode sc, bool pressed) {
    // M is matched by the letter the layout gives, so it needs a real 'm'; the arrows have no
    // letter and keep their converted scancode.
    const SDL_Keycode layoutKey = sc == SDL_SCANCODE_M ? SDLK_m : SDL_SCANCODE_TO_KEYCODE(sc);
    return translator.translate({sc, pressed, layoutKey, 0, 0});
  };
  Translation up = send(SDL_SCANCODE_UP, true);
  EXPECT_TRUE(up.event) << "the arrow alone is the console's";
  EXPECT_EQ(up.volumeStep, 0);
  // Released before the modifiers go down, so that the next press of Up is a first press and not a
  // repeat of one the console owns.
  send(SDL_SCANCODE_UP, false);
  send(SDL_SCANCODE_LCTRL, true);
  send(SDL_SCANCODE_LALT, true);
  for (int press = 0; press < 3; ++press) {  // the press and two repeats: holding goes on stepping
    Translation louder = send(SDL_SCANCODE_UP, true);
    EXPECT_EQ(louder.volumeStep, 1);
    EXPECT_FALSE(louder.event);
  }
  EXPECT_FALSE(send(SDL_SCANCODE_UP, false).event) << "nor its release";
  // Ctrl and Alt are still held, so Down is the host's as well and steps the other way.
  Translation softer = send(SDL_SCANCODE_DOWN, true);
  EXPECT_EQ(softer.volumeStep, -1);
  EXPECT_FALSE(softer.event);
  EXPECT_FALSE(send(SDL_SCANCODE_DOWN, false).event);
  Translation mute = send(SDL_SCANCODE_M, true);
  EXPECT_TRUE(mute.toggleMute);
  EXPECT_FALSE(mute.event);
  // Unlike the volume steps, muting ignores repeats; otherwise a held M would switch the sound off
  // and on.
  EXPECT_FALSE(send(SDL_SCANCODE_M, true).toggleMute) << "once per press";
  EXPECT_FALSE(send(SDL_SCANCODE_M, false).event);
}

TEST(SdlKeyMapping, FocusLossReleasesEveryHeldKeyOnce) {
  Keys keys;
  keys.press(SDL_SCANCODE_LSHIFT);
  keys.press(SDL_SCANCODE_F5);
  keys.press(SDL_SCANCODE_UP);
  // Pressed as Shift, F5, Up, but released as F5, Up, Shift. The modifier goes last so that the
  // other releases still carry the shift state they were held with.
  std::vector<KeyEvent> releases = keys.translator.releaseAll(0);
  // Fatal, because the checks below index the list.
  ASSERT_EQ(releases.size(), 3u);
  for (const KeyEvent& e : releases) EXPECT_TRUE(e.release);
  EXPECT_EQ(releases[0].scanCode, 0x3F);
  EXPECT_EQ(releases[0].shift, console::SHIFT_LEFT) << "Shift was still down then";
  EXPECT_EQ(releases[1].scanCode, 0x48);
  EXPECT_TRUE(releases[1].e0);
  EXPECT_EQ(releases[2].scanCode, 0x2A);
  EXPECT_EQ(releases[2].shift, 0);
  // SDL's own late releases find nothing held.
  EXPECT_FALSE(keys.release(SDL_SCANCODE_F5));
  // The first call also empties the set of held keys, so calling it again gives nothing.
  EXPECT_TRUE(keys.translator.releaseAll(0).empty());
  // A fresh press after focus returns is a first press, with no Shift.
  auto a = keys.press(SDL_SCANCODE_A);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->shift, 0);
}

TEST(SdlKeyMapping, UnicodeToTheConsoleCodePage) {
  // Each row goes through two steps, from UTF-8 to a code point and from there to a code page
  // character. The bytes C3 A4 give 3 * 64 + 24h = E4h, which becomes 84h. A sequence cut short
  // gives code point 0, and that gives character 0.
  struct Case {
    const char* utf8;
    uint32_t codePoint;
    uint8_t character;
  };
  const Case cases[] = {
      {"a", 'a', 'a'},
      {"~", '~', '~'},
      {"\xC3\xA4", 0xE4, 0x84},     // ä
      {"\xC3\x9F", 0xDF, 0xE1},     // ß
      {"\xC2\xA3", 0xA3, 0x9C},     // £
      {"\xC2\xA7", 0xA7, 0x15},     // §
      {"\xE2\x82\xAC", 0x20AC, 0},  // € has no place in the code page
      {"\xF0\x9F\x98\x80", 0x1F600, 0},
      {"\xC3", 0, 0},  // cut short
      {"", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    // Called with the row's text, while the next check takes the expected code point, so a fault
    // in one step does not hide the other.
    EXPECT_EQ(firstCodePoint(c.utf8), c.codePoint);
    EXPECT_EQ(characterFromUnicode(c.codePoint), c.character);
  }
}

// A layout as SDL reports it: the key at a place, alone and with Shift; the US layout's where
// it says nothing.
struct Layout {
  struct Key {
    SDL_Scancode place;
    // What the key types alone and with Shift. For a letter the two also change places under
    // CapsLock.
    char normal, shifted;
  };
  std::vector<Key> keys;
};
// No rows at all, so every key falls back to the defaults used when strokes are typed.
const Layout US{};
// Lists the places that differ from the US layout and are used below: the key at Q's place types
// a, and the one right of L, the US semicolon, types m.
const Layout AZERTY{{{SDL_SCANCODE_Q, 'a', 'A'},
                     {SDL_SCANCODE_A, 'q', 'Q'},
                     {SDL_SCANCODE_W, 'z', 'Z'},
                     {SDL_SCANCODE_Z, 'w', 'W'},
                     {SDL_SCANCODE_SEMICOLON, 'm', 'M'},
                     {SDL_SCANCODE_M, ',', '?'}}};
const Layout GERMAN{
    {{SDL_SCANCODE_Y, 'z', 'Z'}, {SDL_SCANCODE_Z, 'y', 'Y'}, {SDL_SCANCODE_7, '7', '/'}}};

// One key pressed and released with modifiers held around it.
struct Stroke {
  // Goes down in this order before the key, and up in the same order after it.
  std::vector<SDL_Scancode> held;
  SDL_Scancode key;
};

// Strokes typed on a layout as SDL reports them, each key with the layout's key at its place
// and, unless Ctrl or Alt is held (SDL types nothing then), the text it types.
std::vector<KeyEvent> typed(const Layout& layout, uint16_t mod,
                            const std::vector<Stroke>& strokes) {
  // One translator serves all strokes of a call, so held keys carry over from one report to the
  // next just as in a running window.
  KeyTranslator translator;
  std::vector<KeyEvent> events;
  auto send = [&](SDL_Scancode sc, bool pressed, uint32_t text) {
    SDL_Keycode key = SDL_GetKeyFromScancode(sc);
    // Letters start from the US layout and a matching row then replaces them: at Q's place, 'q'
    // becomes 'a' on AZERTY and stays 'q' on US.
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) key = 'a' + (sc - SDL_SCANCODE_A);
    for (const Layout::Key& k : layout.keys) {
      if (k.place == sc) key = k.normal;
    }
    // Reports that yield no event for the console add nothing to the list.
    if (auto event = translator.translate({sc, pressed, key, mod, text}).event) {
      events.push_back(*event);
    }
    return key;
  };
  for (const Stroke& stroke : strokes) {
    bool shift = false, ctrlOrAlt = false;
    for (SDL_Scancode h : stroke.held) {
      send(h, true, 0);
      shift = shift || h == SDL_SCANCODE_LSHIFT || h == SDL_SCANCODE_RSHIFT;
      // Whatever is held and is not a Shift counts as Ctrl or Alt, so strokes should hold
      // modifiers only.
      ctrlOrAlt = ctrlOrAlt || (h != SDL_SCANCODE_LSHIFT && h != SDL_SCANCODE_RSHIFT);
    }
    uint32_t text = 0;
    char normal = 0, shifted = 0;
    for (const Layout::Key& k : layout.keys) {
      if (k.place == stroke.key) normal = k.normal, shifted = k.shifted;
    }
    // A key without a row keeps text 0, and the translator then finds the character from the key
    // and the modifiers.
    if (normal != 0 && !ctrlOrAlt) {
      const bool letter = normal >= 'a' && normal <= 'z';
      // For a letter CapsLock reverses Shift: with both on, this compares true with true, gives
      // false and picks 'a'. Other keys follow Shift alone, so 7 with Shift on the German layout
      // types '/'.
      const bool upper = letter ? shift != ((mod & KMOD_CAPS) != 0) : shift;
      // Goes through an unsigned byte so that a char above 7Fh would not be widened as a negative
      // number.
      text = static_cast<uint8_t>(upper ? shifted : normal);
    }
    send(stroke.key, true, text);
    send(stroke.key, false, 0);
    for (SDL_Scancode h : stroke.held) send(h, false, 0);
  }
  return events;
}

// The window's keys as the console reads them: Ctrl follows the letter the layout types.
TEST(SdlKeyMapping, TheConsoleReadsTheLayoutsKeys) {
  const SDL_Scancode CTRL = SDL_SCANCODE_LCTRL, SHIFT = SDL_SCANCODE_LSHIFT;
  struct Case {
    const char* what;
    // Refers to one of the layouts defined above, which live as long as the program, so the
    // reference stays valid.
    const Layout& layout;
    uint16_t mod;
    std::vector<Stroke> strokes;
    std::vector<std::string> keys;  // what readKey gives
  };
  // On AZERTY, Ctrl with the key at Q's place must read as 01h, Ctrl+A; going by the place would
  // give 11h, Ctrl+Q. Alt works the other way and keeps the place's code 10h although the key
  // types a. On the German layout the key at Y's place types z, so Ctrl with it gives 1Ah.
  const Case cases[] = {
      {"AZERTY: A, Shift+A",
       AZERTY,
       0,
       {{{}, SDL_SCANCODE_Q}, {{SHIFT}, SDL_SCANCODE_Q}},
       {"a", "A"}},
      {"AZERTY: CapsLock A, CapsLock Shift+A",
       AZERTY,
       KMOD_CAPS,
       {{{}, SDL_SCANCODE_Q}, {{SHIFT}, SDL_SCANCODE_Q}},
       {"A", "a"}},
      {"AZERTY: Ctrl+A, Ctrl+Q, Ctrl+Shift+A",
       AZERTY,
       0,
       {{{CTRL}, SDL_SCANCODE_Q}, {{CTRL}, SDL_SCANCODE_A}, {{CTRL, SHIFT}, SDL_SCANCODE_Q}},
       {"\x01", "\x11", "\x01"}},
      {"AZERTY: Ctrl+M, Ctrl+W",
       AZERTY,
       0,
       {{{CTRL}, SDL_SCANCODE_SEMICOLON}, {{CTRL}, SDL_SCANCODE_Z}},
       {"\r", "\x17"}},
      {"AZERTY: Alt+A gives its place's code",
       AZERTY,
       0,
       {{{SDL_SCANCODE_LALT}, SDL_SCANCODE_Q}},
       {test::zeroAnd(0x10)}},
      {"German: Y, Z, Shift+7",
       GERMAN,
       0,
       {{{}, SDL_SCANCODE_Z}, {{}, SDL_SCANCODE_Y}, {{SHIFT}, SDL_SCANCODE_7}},
       {"y", "z", "/"}},
      {"German: Ctrl+Z, Ctrl+Y",
       GERMAN,
       0,
       {{{CTRL}, SDL_SCANCODE_Y}, {{CTRL}, SDL_SCANCODE_Z}},
       {"\x1a", "\x19"}},
      {"Enter, Ctrl+Enter, Esc, Backspace, Ctrl+Backspace, Tab, Shift+Tab, Space",
       US,
       0,
       {{{}, SDL_SCANCODE_RETURN},
        {{CTRL}, SDL_SCANCODE_RETURN},
        {{}, SDL_SCANCODE_ESCAPE},
        {{}, SDL_SCANCODE_BACKSPACE},
        {{CTRL}, SDL_SCANCODE_BACKSPACE},
        {{}, SDL_SCANCODE_TAB},
        {{SHIFT}, SDL_SCANCODE_TAB},
        {{}, SDL_SCANCODE_SPACE}},
       {"\r", "\n", "\x1b", "\b", "\x7f", "\t", test::zeroAnd(0x0F), " "}},
      {"keypad Enter, keypad 8 with NumLock, Ctrl+[",
       US,
       KMOD_NUM,
       {{{}, SDL_SCANCODE_KP_ENTER}, {{}, SDL_SCANCODE_KP_8}, {{CTRL}, SDL_SCANCODE_LEFTBRACKET}},
       {"\r", "8", "\x1b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A console of its own for each row, so that unread keys cannot spill into the next
    // comparison.
    test::KeyedConsole console;
    // The whole row is sent before anything is read, so the keys must also come back in the order
    // typed.
    console.send(typed(c.layout, c.mod, c.strokes));
    EXPECT_EQ(console.readKeys(), c.keys);
  }
}

TEST(SdlKeyMapping, TheLineInputEndsAtTheLayoutsCtrlMAndBreaksAtItsCtrlC) {
  const SDL_Scancode CTRL = SDL_SCANCODE_LCTRL;
  struct Case {
    const char* what;
    std::vector<Stroke> strokes;  // on AZERTY
    // How the input stood afterwards: "line: " and the text when it was finished, "break" when
    // Ctrl+C ended it, "open" when nothing did.
    std::string end;
  };
  // The semicolon's place types m on AZERTY, and Ctrl+M is the same 0Dh as Enter, so both rows
  // finish the line with "y". The last row shows that a letter by itself does not.
  const Case cases[] = {
      {"y, Enter", {{{}, SDL_SCANCODE_Y}, {{}, SDL_SCANCODE_RETURN}}, "line: y"},
      {"y, Ctrl+M", {{{}, SDL_SCANCODE_Y}, {{CTRL}, SDL_SCANCODE_SEMICOLON}}, "line: y"},
      {"y, Ctrl+C", {{{}, SDL_SCANCODE_Y}, {{CTRL}, SDL_SCANCODE_C}}, "break"},
      {"y alone", {{{}, SDL_SCANCODE_Y}}, "open"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::KeyedConsole console;
    console.send(typed(AZERTY, 0, c.strokes));
    EXPECT_EQ(console.readLine(), c.end);
  }
}

}  // namespace
}  // namespace zept::host::sdl
