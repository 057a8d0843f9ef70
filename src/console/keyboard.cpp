#include "console/keyboard.h"

#include "console/console_system.h"
#include "console/errors.h"

namespace zept::console {
namespace {

// A PC key word: the code (scan code or extended code) in the high byte, the character in the
// low byte.
using KeyWord = uint16_t;
constexpr KeyWord NO_KEY = 0xFFFF;

constexpr KeyWord word(int code, int character = 0) {
  return static_cast<KeyWord>(code << 8 | character);
}

struct KeyRow {
  KeyWord normal = NO_KEY, shifted = NO_KEY, ctrl = NO_KEY, alt = NO_KEY;
  bool letter = false;  // CapsLock inverts Shift for it
};

constexpr int MAIN_ROWS = 0x59;

// The US layout of the main block and the function keys, by scan code, as the PC's keyboard
// handling translates them: plain, with Shift, with Ctrl, with Alt (Alt wins over Ctrl, Ctrl
// over Shift).
constexpr std::array<KeyRow, MAIN_ROWS> kMainRows = [] {
  std::array<KeyRow, MAIN_ROWS> rows{};
  auto set = [&rows](int scan, KeyWord normal, KeyWord shifted, KeyWord ctrl, KeyWord alt) {
    rows[scan] = KeyRow{normal, shifted, ctrl, alt, false};
  };
  auto chars = [&set](int scan, char normal, char shifted, int ctrlChar, int altCode) {
    set(scan, word(scan, normal), word(scan, shifted), ctrlChar < 0 ? NO_KEY : word(scan, ctrlChar),
        altCode < 0 ? NO_KEY : word(altCode));
  };
  set(0x01, word(0x01, 27), word(0x01, 27), word(0x01, 27), word(0x01));  // Esc
  // The digit row: Ctrl+2 is a zero character and 03h, Ctrl+6 is 30; Alt gives 78h..83h.
  const char* digits = "1234567890";
  const char* shiftedDigits = "!@#$%^&*()";
  for (int i = 0; i < 10; ++i) {
    int scan = 0x02 + i;
    chars(scan, digits[i], shiftedDigits[i], -1, 0x78 + i);
  }
  rows[0x03].ctrl = word(0x03);
  rows[0x07].ctrl = word(0x07, 30);
  chars(0x0C, '-', '_', 31, 0x82);
  chars(0x0D, '=', '+', -1, 0x83);
  set(0x0E, word(0x0E, 8), word(0x0E, 8), word(0x0E, 127), word(0x0E));           // Backspace
  set(0x0F, word(0x0F, 9), word(0x0F), word(0x94), word(0xA5));                   // Tab
  set(0x1C, word(0x1C, 13), word(0x1C, 13), word(0x1C, 10), word(0x1C));          // Enter
  set(0x39, word(0x39, ' '), word(0x39, ' '), word(0x39, ' '), word(0x39, ' '));  // Space
  // Letters: Ctrl gives 1..26, Alt a zero character and the scan code.
  const char* letterRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  const int firstScan[] = {0x10, 0x1E, 0x2C};
  for (int r = 0; r < 3; ++r) {
    for (int i = 0; letterRows[r][i] != '\0'; ++i) {
      char c = letterRows[r][i];
      int scan = firstScan[r] + i;
      chars(scan, c, static_cast<char>(c - 'a' + 'A'), c - 'a' + 1, scan);
      rows[scan].letter = true;
    }
  }
  chars(0x1A, '[', '{', 27, 0x1A);
  chars(0x1B, ']', '}', 29, 0x1B);
  chars(0x27, ';', ':', -1, 0x27);
  chars(0x28, '\'', '"', -1, 0x28);
  chars(0x29, '`', '~', -1, 0x29);
  chars(0x2B, '\\', '|', 28, 0x2B);
  chars(0x33, ',', '<', -1, 0x33);
  chars(0x34, '.', '>', -1, 0x34);
  chars(0x35, '/', '?', -1, 0x35);
  chars(0x56, '\\', '|', 28, 0x56);  // the 102nd key
  // The keypad's asterisk, which shares 37h with PrtSc: Ctrl gives Ctrl+PrtSc.
  set(0x37, word(0x37, '*'), word(0x37, '*'), word(0x72), word(0x37));
  for (int i = 0; i < 10; ++i) {
    int scan = 0x3B + i;  // F1..F10
    set(scan, word(scan), word(0x54 + i), word(0x5E + i), word(0x68 + i));
  }
  set(0x57, word(0x85), word(0x87), word(0x89), word(0x8B));  // F11
  set(0x58, word(0x86), word(0x88), word(0x8A), word(0x8C));  // F12
  return rows;
}();

// Ctrl with a key of either cursor block; NO_KEY where the key has none.
constexpr KeyWord ctrlCursorWord(uint8_t scan) {
  switch (scan) {
    case 0x47:
      return word(0x77);  // Home
    case 0x48:
      return word(0x8D);  // up
    case 0x49:
      return word(0x84);  // PgUp
    case 0x4B:
      return word(0x73);  // left
    case 0x4C:
      return word(0x8F);  // keypad centre
    case 0x4D:
      return word(0x74);  // right
    case 0x4F:
      return word(0x75);  // End
    case 0x50:
      return word(0x91);  // down
    case 0x51:
      return word(0x76);  // PgDn
    case 0x52:
      return word(0x92);  // Ins
    case 0x53:
      return word(0x93);  // Del
    default:
      return NO_KEY;
  }
}

constexpr bool isCursorPadKey(uint8_t scan) {
  return scan >= 0x47 && scan <= 0x53 && scan != 0x4A && scan != 0x4E;
}

// The digit of a keypad key (Alt+keypad entry, NumLock), -1 for the keypad's other keys.
constexpr int keypadDigit(uint8_t scan) {
  switch (scan) {
    case 0x47:
      return 7;
    case 0x48:
      return 8;
    case 0x49:
      return 9;
    case 0x4B:
      return 4;
    case 0x4C:
      return 5;
    case 0x4D:
      return 6;
    case 0x4F:
      return 1;
    case 0x50:
      return 2;
    case 0x51:
      return 3;
    case 0x52:
      return 0;
    default:
      return -1;
  }
}

KeyWord usKeyWord(const KeyEvent& event) {
  const uint8_t scan = event.scanCode;
  const bool alt = (event.shift & ALT) != 0;
  const bool ctrl = (event.shift & CTRL) != 0;
  const bool shift = (event.shift & SHIFT) != 0;
  if (event.e0) {
    switch (scan) {
      case 0x1C:
        return alt ? word(0xA6) : ctrl ? word(0x1C, 10) : word(0x1C, 13);  // keypad Enter
      case 0x35:
        return alt ? word(0xA4) : ctrl ? word(0x95) : word(0x35, '/');  // keypad /
      case 0x37:
        return ctrl && !alt ? word(0x72) : NO_KEY;  // PrtSc: Print Screen, SysRq
      default:
        break;
    }
    if (!isCursorPadKey(scan) || scan == 0x4C) return NO_KEY;
    // The separate cursor block: the same codes as the keypad with NumLock off.
    if (alt) return word(scan + 0x50);
    if (ctrl) return ctrlCursorWord(scan);
    return word(scan);
  }
  if (scan == 0x4A) return alt ? word(0x4A) : ctrl ? word(0x8E) : word(0x4A, '-');
  if (scan == 0x4E) return alt ? word(0x4E) : ctrl ? word(0x90) : word(0x4E, '+');
  if (isCursorPadKey(scan)) {
    if (alt) return NO_KEY;  // Alt+keypad entry
    if (ctrl) return ctrlCursorWord(scan);
    bool numeric = ((event.shift & NUM_LOCK) != 0) != shift;
    if (!numeric) return word(scan);
    return scan == 0x53 ? word(scan, '.') : word(scan, '0' + keypadDigit(scan));
  }
  if (scan >= MAIN_ROWS) return NO_KEY;
  const KeyRow& row = kMainRows[scan];
  if (alt) return row.alt;
  if (ctrl) return row.ctrl;
  bool shifted = row.letter ? shift != ((event.shift & CAPS_LOCK) != 0) : shift;
  return shifted ? row.shifted : row.normal;
}

// The codes that readKey reports as a zero character and the code.
constexpr std::array<bool, 256> kReportedCodes = [] {
  std::array<bool, 256> reported{};
  auto range = [&reported](int first, int last) {
    for (int c = first; c <= last; ++c) reported[c] = true;
  };
  range(0x3B, 0x44);  // F1..F10
  range(0x54, 0x71);  // F1..F10 with Shift, Ctrl, Alt
  range(0x85, 0x8C);  // F11, F12 alone and with Shift, Ctrl, Alt
  range(0x10, 0x19);  // Alt with a letter
  range(0x1E, 0x26);
  range(0x2C, 0x32);
  range(0x78, 0x83);  // Alt with the digit row, minus, equals
  for (int c : {0x47, 0x48, 0x49, 0x4B, 0x4D, 0x4F, 0x50, 0x51, 0x52, 0x53}) reported[c] = true;
  range(0x72, 0x77);      // Ctrl+PrtSc; Ctrl with left, right, End, PgDn, Home
  reported[0x0F] = true;  // Shift+Tab
  reported[0x03] = true;  // Ctrl+2
  return reported;
}();

// Keys that neither end the Ctrl+NumLock pause nor reach the key buffer while it lasts, or
// that change only the shift state: Ctrl, the Shifts, Alt, the locks, Ins.
constexpr bool keepsPause(uint8_t scan) {
  switch (scan) {
    case 0x1D:  // Ctrl
    case 0x2A:  // left Shift
    case 0x36:  // right Shift
    case 0x38:  // Alt
    case 0x3A:  // CapsLock
    case 0x45:  // NumLock
    case 0x46:  // ScrollLock
    case 0x52:  // Ins
      return true;
    default:
      return false;
  }
}

}  // namespace

std::optional<BufferedKey> translateKeyPress(const KeyEvent& event) {
  if (event.release) return std::nullopt;
  const bool ctrlOrAlt = (event.shift & (CTRL | ALT)) != 0;
  if (event.character != 0 && !ctrlOrAlt) {
    return BufferedKey{event.character, event.scanCode, event.shift, event.e0};
  }
  // Ctrl with a letter follows the letter the layout puts on the key: Ctrl and the key
  // labelled Q is 17 on any layout.
  const uint8_t letter = static_cast<uint8_t>(event.character | 0x20);
  if ((event.shift & (CTRL | ALT)) == CTRL && letter >= 'a' && letter <= 'z') {
    return BufferedKey{static_cast<uint8_t>(letter - 'a' + 1), event.scanCode, event.shift,
                       event.e0};
  }
  KeyWord w = usKeyWord(event);
  if (w == NO_KEY) return std::nullopt;
  return BufferedKey{static_cast<uint8_t>(w & 0xFF), static_cast<uint8_t>(w >> 8), event.shift,
                     event.e0};
}

std::optional<std::string> keyText(const BufferedKey& key) {
  if (key.character != 0) return std::string(1, static_cast<char>(key.character));
  if (kReportedCodes[key.scanCode]) {
    return std::string{'\0', static_cast<char>(key.scanCode)};
  }
  return std::nullopt;
}

Keyboard::Keyboard(Console& console) : console_(console), machine_(console.machine) {}

void Keyboard::keyEvent(const KeyEvent& event) {
  if (shutDown_) return;
  if (traps_.catchPress(event)) {
    machine_.raiseAttention();
    return;
  }
  const bool ctrl = (event.shift & CTRL) != 0;
  const bool alt = (event.shift & ALT) != 0;
  if (paused_) {
    // Any further key, pressed or released, ends the pause and is consumed.
    if (!keepsPause(event.scanCode)) paused_ = false;
    return;
  }
  if (event.release) {
    if (event.scanCode == 0x38 && !alt) {
      // Alt came up: a code typed on the keypad meanwhile is the key.
      if (altEntry_ && altValue_ != 0) bufferKey(BufferedKey{altValue_, 0, event.shift, false});
      altEntry_ = false;
      altValue_ = 0;
    }
    return;
  }
  if (event.scanCode == 0x45 && !event.e0 && ctrl && !alt) {
    paused_ = true;
    machine_.raiseAttention();
    return;
  }
  if (event.scanCode == 0x46 && ctrl && !alt) {
    // Ctrl+Break goes on to the key buffer as its code, behind the keys typed ahead: the line
    // input abandons its line at it, readKey drops it.
    bufferKey(BufferedKey{0, key_code::BREAK, event.shift, event.e0});
    return;
  }
  if (event.scanCode == 0x37 && ctrl && !alt) printerEcho_ = !printerEcho_;
  if (alt && !event.e0 && keypadDigit(event.scanCode) >= 0) {
    altEntry_ = true;
    altValue_ = static_cast<uint8_t>(altValue_ * 10 + keypadDigit(event.scanCode));
    return;
  }
  if (auto key = translateKeyPress(event)) bufferKey(*key);
}

void Keyboard::bufferKey(const BufferedKey& key) {
  if (bufferCount_ == KEY_BUFFER_CAPACITY) return;  // the buffer is full: the key is lost
  buffer_[(bufferHead_ + bufferCount_) % KEY_BUFFER_CAPACITY] = key;
  ++bufferCount_;
}

std::optional<BufferedKey> Keyboard::popKey() {
  if (bufferCount_ == 0) return std::nullopt;
  BufferedKey key = buffer_[bufferHead_];
  bufferHead_ = (bufferHead_ + 1) % KEY_BUFFER_CAPACITY;
  --bufferCount_;
  return key;
}

void Keyboard::hostEnded() {
  hostEnded_ = true;
  paused_ = false;
  if (!console_.programEnd.ending()) throw ProgramEndRequest{};
}

void Keyboard::collect() {
  if (!machine_.service(*this)) hostEnded();
  while (paused_) {
    machine_.waitPass();
    if (!machine_.service(*this)) hostEnded();
  }
  traps_.collect();
  keepAttentionWhileQueued();
}

void Keyboard::keepAttentionWhileQueued() {
  if (!traps_.queue().empty()) machine_.raiseAttention();
}

void Keyboard::waitPass() {
  machine_.waitPass();
  collect();
}

void Keyboard::waitPassUncollected() {
  machine_.waitPass();
  if (!machine_.service(*this)) hostEnded();
}

void Keyboard::pollDue(const Where& where) {
  collect();
  if (console_.programEnd.ending()) return;
  int n = traps_.takeDue();
  if (n == 0) return;
  keepAttentionWhileQueued();
  machine_.charge(Cost::CALL);
  if (!records_.roomForDispatch()) raiseError(ERROR_OUT_OF_STACK_SPACE, where);
  records_.pushDispatch(static_cast<uint8_t>(n));
  // The handler's returnFromSubroutine pops the dispatch record and makes the trap live again.
  traps_.trap(n).handler();
}

void Keyboard::enableKeyTrap(int16_t n, const Where& where) {
  machine_.charge(Cost::TRAP_BINDING);
  if (n == 0) {
    for (int i = 1; i <= KEY_TRAP_COUNT; ++i) {
      if (isValidTrapNumber(i)) traps_.enable(i);
    }
  } else {
    if (!isValidTrapNumber(n)) raiseError(ERROR_ILLEGAL_FUNCTION_CALL, where);
    traps_.enable(n);
  }
  keepAttentionWhileQueued();
}

void Keyboard::setKeyTrapHandler(int16_t n, Routine handler, const Where& where) {
  machine_.charge(Cost::TRAP_BINDING);
  if (!isValidTrapNumber(n) || handler == nullptr) raiseError(ERROR_ILLEGAL_FUNCTION_CALL, where);
  traps_.bind(n, handler);
  keepAttentionWhileQueued();
}

void Keyboard::callSubroutine(Routine routine, const Where& where) {
  machine_.charge(Cost::CALL);
  if (routine == nullptr) raiseError(ERROR_ILLEGAL_FUNCTION_CALL, where);
  if (!records_.roomForCall()) raiseError(ERROR_OUT_OF_STACK_SPACE, where);
  records_.pushCall();
  routine();
}

void Keyboard::returnFromSubroutine(const Where& where) {
  machine_.charge(Cost::CALL);
  std::optional<ReturnRecord> record = records_.popNewest();
  if (!record) raiseError(ERROR_RETURN_WITHOUT_GOSUB, where);
  if (record->kind == RecordKind::DISPATCH) {
    traps_.handlerReturned(record->trap);
    keepAttentionWhileQueued();
  }
}

void Keyboard::abandonRunningWork() {
  while (std::optional<ReturnRecord> record = records_.popNewest()) {
    if (record->kind == RecordKind::DISPATCH) traps_.handlerReturned(record->trap);
  }
  keepAttentionWhileQueued();
}

bool Keyboard::printerEcho() const {
  return printerEcho_;
}

std::string Keyboard::readKey() {
  machine_.charge(Cost::KEY_READ);
  machine_.frameComplete();
  if (!console_.port.inputIsConsole()) {
    int byte = inputEnded_ ? -1 : console_.port.readInputByte();
    if (byte < 0) {
      inputEnded_ = true;
      throw ProgramEndRequest{};
    }
    return std::string(1, static_cast<char>(byte));
  }
  while (std::optional<BufferedKey> key = popKey()) {
    if (std::optional<std::string> text = keyText(*key)) return *text;
  }
  return {};
}

std::optional<BufferedKey> Keyboard::takeKey() {
  if (!console_.port.inputIsConsole()) {
    int byte = inputEnded_ ? -1 : console_.port.readInputByte();
    if (byte < 0) {
      inputEnded_ = true;
      return std::nullopt;
    }
    return BufferedKey{static_cast<uint8_t>(byte), key_code::INPUT_BYTE, 0, false};
  }
  return popKey();
}

void Keyboard::discardKeys() {
  bufferHead_ = 0;
  bufferCount_ = 0;
}

void Keyboard::waitForKey() {
  for (;;) {
    if (popKey()) return;
    if (hostEnded_ || shutDown_) return;
    waitPass();
  }
}

void Keyboard::shutDown() {
  shutDown_ = true;
  paused_ = false;
}

}  // namespace zept::console
