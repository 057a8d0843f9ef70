// What the keys of a US 101/102-key PC keyboard type, by scan code: the characters of the main
// block alone and with Shift, and the characters of the numeric keypad. The console's keyboard
// gives these where the host's layout gives no character; the hosts' keyboards type them where
// the layout says nothing more.
#pragma once

#include <array>
#include <cstdint>

#include "console/scan_codes.h"

namespace zept::console {

struct UsCharacters {
  char normal = 0;   // alone; 0: the key types no printable character
  char shifted = 0;  // with Shift
};

inline constexpr std::array<UsCharacters, scan::KEY_102ND + 1> US_CHARACTERS = [] {
  std::array<UsCharacters, scan::KEY_102ND + 1> keys{};
  auto row = [&keys](uint8_t first, const char* normal, const char* shifted) {
    for (int i = 0; normal[i] != '\0'; ++i) keys[first + i] = UsCharacters{normal[i], shifted[i]};
  };
  row(scan::DIGIT_1, "1234567890-=", "!@#$%^&*()_+");
  row(scan::Q, "qwertyuiop[]", "QWERTYUIOP{}");
  row(scan::A, "asdfghjkl;'`", "ASDFGHJKL:\"~");
  row(scan::BACKSLASH, "\\zxcvbnm,./", "|ZXCVBNM<>?");
  keys[scan::SPACE] = UsCharacters{' ', ' '};
  keys[scan::KEY_102ND] = UsCharacters{'\\', '|'};  // beside the left Shift: the same as \ there
  return keys;
}();

// The printable characters of a key of the main block (the digit row, the letters, the
// punctuation, Space); none for every other key.
constexpr UsCharacters usCharacters(uint8_t scanCode) {
  return scanCode < US_CHARACTERS.size() ? US_CHARACTERS[scanCode] : UsCharacters{};
}

// A key of the main block that types a letter: CapsLock inverts Shift for it.
constexpr bool isLetterKey(uint8_t scanCode) {
  const char c = usCharacters(scanCode).normal;
  return c >= 'a' && c <= 'z';
}

// The keypad's keys that NumLock (inverted by Shift) makes type a digit or the point (the
// plain codes 47h to 53h but its minus and plus): that character, else 0.
constexpr char keypadDigit(uint8_t scanCode) {
  constexpr char KEYPAD[] = "789-456+1230.";  // 47h..53h
  if (scanCode < scan::HOME || scanCode > scan::DEL) return 0;
  const char c = KEYPAD[scanCode - scan::HOME];
  return c == '-' || c == '+' ? 0 : c;
}

// The character a key of the keypad types whatever NumLock says: its operators, with keypad
// "/" the E0-prefixed slash; 0 for the other keys.
constexpr char keypadOperator(uint8_t scanCode, bool e0) {
  if (e0) return scanCode == scan::SLASH ? '/' : 0;
  switch (scanCode) {
    case scan::KEYPAD_ASTERISK:
      return '*';
    case scan::KEYPAD_MINUS:
      return '-';
    case scan::KEYPAD_PLUS:
      return '+';
    default:
      return 0;
  }
}

}  // namespace zept::console
