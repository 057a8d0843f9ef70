// The keys of a US 101/102-key PC keyboard by their scan codes (set 1 make codes; a key's
// release sends the same code with bit 7 set, which a KeyEvent flags instead).
//
// Keys of the separate cursor and editing block send the codes of the numeric keypad keys in
// the same places, announced by the E0h prefix (KeyEvent::e0): Home is E0 47, keypad 7 is 47.
// The prefix also sets apart the right Ctrl (E0 1D) and right Alt (E0 38) from the left ones,
// keypad Enter (E0 1C) and keypad "/" (E0 35) from the main block's, Print Screen (E0 37) from
// the keypad's asterisk, and Break, Ctrl with Pause (E0 46), from ScrollLock.
#pragma once

#include <cstdint>

namespace zept::console::scan {

inline constexpr uint8_t ESC = 0x01;
inline constexpr uint8_t DIGIT_1 = 0x02;  // the top row: 1..9 are 02h..0Ah, 0 is 0Bh
inline constexpr uint8_t DIGIT_2 = 0x03;
inline constexpr uint8_t DIGIT_3 = 0x04;
inline constexpr uint8_t DIGIT_4 = 0x05;
inline constexpr uint8_t DIGIT_5 = 0x06;
inline constexpr uint8_t DIGIT_6 = 0x07;
inline constexpr uint8_t DIGIT_7 = 0x08;
inline constexpr uint8_t DIGIT_8 = 0x09;
inline constexpr uint8_t DIGIT_9 = 0x0A;
inline constexpr uint8_t DIGIT_0 = 0x0B;
inline constexpr uint8_t MINUS = 0x0C;
inline constexpr uint8_t EQUALS = 0x0D;
inline constexpr uint8_t BACKSPACE = 0x0E;
inline constexpr uint8_t TAB = 0x0F;
inline constexpr uint8_t Q = 0x10;
inline constexpr uint8_t W = 0x11;
inline constexpr uint8_t E = 0x12;
inline constexpr uint8_t R = 0x13;
inline constexpr uint8_t T = 0x14;
inline constexpr uint8_t Y = 0x15;
inline constexpr uint8_t U = 0x16;
inline constexpr uint8_t I = 0x17;
inline constexpr uint8_t O = 0x18;
inline constexpr uint8_t P = 0x19;
inline constexpr uint8_t LEFT_BRACKET = 0x1A;
inline constexpr uint8_t RIGHT_BRACKET = 0x1B;
inline constexpr uint8_t ENTER = 0x1C;  // with E0: keypad Enter
inline constexpr uint8_t CTRL = 0x1D;   // the left one; with E0 the right one
inline constexpr uint8_t A = 0x1E;
inline constexpr uint8_t S = 0x1F;
inline constexpr uint8_t D = 0x20;
inline constexpr uint8_t F = 0x21;
inline constexpr uint8_t G = 0x22;
inline constexpr uint8_t H = 0x23;
inline constexpr uint8_t J = 0x24;
inline constexpr uint8_t K = 0x25;
inline constexpr uint8_t L = 0x26;
inline constexpr uint8_t SEMICOLON = 0x27;
inline constexpr uint8_t APOSTROPHE = 0x28;
inline constexpr uint8_t BACK_QUOTE = 0x29;
inline constexpr uint8_t LEFT_SHIFT = 0x2A;
inline constexpr uint8_t BACKSLASH = 0x2B;
inline constexpr uint8_t Z = 0x2C;
inline constexpr uint8_t X = 0x2D;
inline constexpr uint8_t C = 0x2E;
inline constexpr uint8_t V = 0x2F;
inline constexpr uint8_t B = 0x30;
inline constexpr uint8_t N = 0x31;
inline constexpr uint8_t M = 0x32;
inline constexpr uint8_t COMMA = 0x33;
inline constexpr uint8_t PERIOD = 0x34;
inline constexpr uint8_t SLASH = 0x35;  // with E0: keypad "/"
inline constexpr uint8_t RIGHT_SHIFT = 0x36;
inline constexpr uint8_t KEYPAD_ASTERISK = 0x37;  // with E0: Print Screen
inline constexpr uint8_t ALT = 0x38;              // the left one; with E0 the right one
inline constexpr uint8_t SPACE = 0x39;
inline constexpr uint8_t CAPS_LOCK = 0x3A;
inline constexpr uint8_t F1 = 0x3B;  // F1..F10 are 3Bh..44h
inline constexpr uint8_t F2 = 0x3C;
inline constexpr uint8_t F3 = 0x3D;
inline constexpr uint8_t F4 = 0x3E;
inline constexpr uint8_t F5 = 0x3F;
inline constexpr uint8_t F6 = 0x40;
inline constexpr uint8_t F7 = 0x41;
inline constexpr uint8_t F8 = 0x42;
inline constexpr uint8_t F9 = 0x43;
inline constexpr uint8_t F10 = 0x44;
inline constexpr uint8_t NUM_LOCK = 0x45;     // Pause sends Ctrl+NumLock
inline constexpr uint8_t SCROLL_LOCK = 0x46;  // with E0: Break (Ctrl+Pause)
// The keypad, named by its cursor and editing keys, whose codes the separate block sends too.
inline constexpr uint8_t HOME = 0x47;     // keypad 7
inline constexpr uint8_t UP = 0x48;       // keypad 8
inline constexpr uint8_t PAGE_UP = 0x49;  // keypad 9
inline constexpr uint8_t KEYPAD_MINUS = 0x4A;
inline constexpr uint8_t LEFT = 0x4B;           // keypad 4
inline constexpr uint8_t KEYPAD_CENTRE = 0x4C;  // keypad 5
inline constexpr uint8_t RIGHT = 0x4D;          // keypad 6
inline constexpr uint8_t KEYPAD_PLUS = 0x4E;
inline constexpr uint8_t END = 0x4F;        // keypad 1
inline constexpr uint8_t DOWN = 0x50;       // keypad 2
inline constexpr uint8_t PAGE_DOWN = 0x51;  // keypad 3
inline constexpr uint8_t INS = 0x52;        // keypad 0
inline constexpr uint8_t DEL = 0x53;        // the keypad's point
inline constexpr uint8_t SYS_REQ = 0x54;    // Alt with Print Screen
inline constexpr uint8_t KEY_102ND = 0x56;  // the extra key beside the left Shift
inline constexpr uint8_t F11 = 0x57;
inline constexpr uint8_t F12 = 0x58;

}  // namespace zept::console::scan
