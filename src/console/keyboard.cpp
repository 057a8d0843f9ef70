#include "console/keyboard.h"

#include "console/console_system.h"
#include "console/errors.h"
#include "console/scan_codes.h"
#include "console/us_layout.h"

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

constexpr int MAIN_ROWS = scan::F12 + 1;

// The US layout of the main block and the function keys, by scan code, as the PC's keyboard
// handling translates them: plain, with Shift, with Ctrl, with Alt (Alt wins over Ctrl, Ctrl
// over Shift).
constexpr std::array<KeyRow, MAIN_ROWS> US_LAYOUT = [] {
  std::array<KeyRow, MAIN_ROWS> rows{};
  auto set = [&rows](int code, KeyWord normal, KeyWord shifted, KeyWord ctrl, KeyWord alt) {
    rows[code] = KeyRow{normal, shifted, ctrl, alt, false};
  };
  // The printable keys take their characters from the US layout.
  auto chars = [&set](int code, int ctrlChar, int altCode) {
    const UsCharacters c = usCharacters(static_cast<uint8_t>(code));
    set(code, word(code, c.normal), word(code, c.shifted),
        ctrlChar < 0 ? NO_KEY : word(code, ctrlChar), altCode < 0 ? NO_KEY : word(altCode));
  };
  set(scan::ESC, word(scan::ESC, 27), word(scan::ESC, 27), word(scan::ESC, 27), word(scan::ESC));
  // The digit row: Ctrl+2 is a zero character and 03h, Ctrl+6 is 30; Alt gives 78h..83h.
  for (int i = 0; i < 10; ++i) chars(scan::DIGIT_1 + i, -1, key_code::ALT_1 + i);
  rows[scan::DIGIT_2].ctrl = word(key_code::CTRL_2);
  rows[scan::DIGIT_6].ctrl = word(scan::DIGIT_6, 30);
  chars(scan::MINUS, 31, key_code::ALT_MINUS);
  chars(scan::EQUALS, -1, key_code::ALT_EQUALS);
  set(scan::BACKSPACE, word(scan::BACKSPACE, 8), word(scan::BACKSPACE, 8),
      word(scan::BACKSPACE, 127), word(scan::BACKSPACE));
  set(scan::TAB, word(scan::TAB, 9), word(key_code::SHIFT_TAB), word(key_code::CTRL_TAB),
      word(key_code::ALT_TAB));
  set(scan::ENTER, word(scan::ENTER, 13), word(scan::ENTER, 13), word(scan::ENTER, 10),
      word(scan::ENTER));
  set(scan::SPACE, word(scan::SPACE, ' '), word(scan::SPACE, ' '), word(scan::SPACE, ' '),
      word(scan::SPACE, ' '));
  // Letters: Ctrl gives 1..26, Alt a zero character and the scan code.
  for (int code = 0; code < MAIN_ROWS; ++code) {
    if (!isLetterKey(static_cast<uint8_t>(code))) continue;
    chars(code, usCharacters(static_cast<uint8_t>(code)).normal - 'a' + 1, code);
    rows[code].letter = true;
  }
  chars(scan::LEFT_BRACKET, 27, scan::LEFT_BRACKET);
  chars(scan::RIGHT_BRACKET, 29, scan::RIGHT_BRACKET);
  chars(scan::SEMICOLON, -1, scan::SEMICOLON);
  chars(scan::APOSTROPHE, -1, scan::APOSTROPHE);
  chars(scan::BACK_QUOTE, -1, scan::BACK_QUOTE);
  chars(scan::BACKSLASH, 28, scan::BACKSLASH);
  chars(scan::COMMA, -1, scan::COMMA);
  chars(scan::PERIOD, -1, scan::PERIOD);
  chars(scan::SLASH, -1, scan::SLASH);
  chars(scan::KEY_102ND, 28, scan::KEY_102ND);
  // The keypad's asterisk, which shares 37h with PrtSc: Ctrl gives Ctrl+PrtSc.
  const char asterisk = keypadOperator(scan::KEYPAD_ASTERISK, false);
  set(scan::KEYPAD_ASTERISK, word(scan::KEYPAD_ASTERISK, asterisk),
      word(scan::KEYPAD_ASTERISK, asterisk), word(key_code::CTRL_PRTSC),
      word(scan::KEYPAD_ASTERISK));
  for (int i = 0; i < 10; ++i) {
    int code = scan::F1 + i;
    set(code, word(code), word(key_code::SHIFT_F1 + i), word(key_code::CTRL_F1 + i),
        word(key_code::ALT_F1 + i));
  }
  set(scan::F11, word(key_code::F11), word(key_code::SHIFT_F11), word(key_code::CTRL_F11),
      word(key_code::ALT_F11));
  set(scan::F12, word(key_code::F12), word(key_code::SHIFT_F12), word(key_code::CTRL_F12),
      word(key_code::ALT_F12));
  return rows;
}();

// Ctrl with a key of either cursor block; NO_KEY where the key has none.
constexpr KeyWord ctrlCursorWord(uint8_t code) {
  switch (code) {
    case scan::HOME:
      return word(key_code::CTRL_HOME);
    case scan::UP:
      return word(key_code::CTRL_UP);
    case scan::PAGE_UP:
      return word(key_code::CTRL_PAGE_UP);
    case scan::LEFT:
      return word(key_code::CTRL_LEFT);
    case scan::KEYPAD_CENTRE:
      return word(key_code::CTRL_KEYPAD_CENTRE);
    case scan::RIGHT:
      return word(key_code::CTRL_RIGHT);
    case scan::END:
      return word(key_code::CTRL_END);
    case scan::DOWN:
      return word(key_code::CTRL_DOWN);
    case scan::PAGE_DOWN:
      return word(key_code::CTRL_PAGE_DOWN);
    case scan::INS:
      return word(key_code::CTRL_INS);
    case scan::DEL:
      return word(key_code::CTRL_DEL);
    default:
      return NO_KEY;
  }
}

constexpr bool isCursorPadKey(uint8_t code) {
  return code >= scan::HOME && code <= scan::DEL && code != scan::KEYPAD_MINUS &&
         code != scan::KEYPAD_PLUS;
}

KeyWord usKeyWord(const KeyEvent& event) {
  const uint8_t code = event.scanCode;
  const bool alt = (event.shift & ALT) != 0;
  const bool ctrl = (event.shift & CTRL) != 0;
  const bool shift = (event.shift & SHIFT) != 0;
  if (event.e0) {
    switch (code) {
      case scan::ENTER:  // keypad Enter
        return alt    ? word(key_code::ALT_KEYPAD_ENTER)
               : ctrl ? word(scan::ENTER, 10)
                      : word(scan::ENTER, 13);
      case scan::SLASH:  // keypad /
        return alt    ? word(key_code::ALT_KEYPAD_SLASH)
               : ctrl ? word(key_code::CTRL_KEYPAD_SLASH)
                      : word(scan::SLASH, keypadOperator(scan::SLASH, true));
      case scan::KEYPAD_ASTERISK:  // PrtSc: Print Screen, SysRq
        return ctrl && !alt ? word(key_code::CTRL_PRTSC) : NO_KEY;
      default:
        break;
    }
    if (!isCursorPadKey(code) || code == scan::KEYPAD_CENTRE) return NO_KEY;
    // The separate cursor block: the same codes as the keypad with NumLock off.
    if (alt) return word(code + key_code::ALT_CURSOR_BLOCK_OFFSET);
    if (ctrl) return ctrlCursorWord(code);
    return word(code);
  }
  if (code == scan::KEYPAD_MINUS) {
    return alt    ? word(code)
           : ctrl ? word(key_code::CTRL_KEYPAD_MINUS)
                  : word(code, keypadOperator(code, false));
  }
  if (code == scan::KEYPAD_PLUS) {
    return alt    ? word(code)
           : ctrl ? word(key_code::CTRL_KEYPAD_PLUS)
                  : word(code, keypadOperator(code, false));
  }
  if (isCursorPadKey(code)) {
    if (alt) return NO_KEY;  // Alt+keypad entry
    if (ctrl) return ctrlCursorWord(code);
    bool numeric = ((event.shift & NUM_LOCK) != 0) != shift;
    if (!numeric) return word(code);
    return word(code, keypadDigit(code));
  }
  if (code >= MAIN_ROWS) return NO_KEY;
  const KeyRow& row = US_LAYOUT[code];
  if (alt) return row.alt;
  if (ctrl) return row.ctrl;
  bool shifted = row.letter ? shift != ((event.shift & CAPS_LOCK) != 0) : shift;
  return shifted ? row.shifted : row.normal;
}

// The codes that readKey reports as a zero character and the code.
constexpr std::array<bool, 256> REPORTED_CODES = [] {
  std::array<bool, 256> reported{};
  auto range = [&reported](int first, int last) {
    for (int c = first; c <= last; ++c) reported[c] = true;
  };
  range(key_code::F1, key_code::F10);
  range(key_code::SHIFT_F1, key_code::ALT_F10);  // F1..F10 with Shift, Ctrl, Alt
  range(key_code::F11, key_code::ALT_F12);       // F11, F12 alone and with Shift, Ctrl, Alt
  range(scan::Q, scan::P);                       // Alt with a letter: the letter's scan code
  range(scan::A, scan::L);
  range(scan::Z, scan::M);
  range(key_code::ALT_1, key_code::ALT_EQUALS);  // Alt with the digit row, minus, equals
  for (int c : {key_code::HOME, key_code::UP, key_code::PAGE_UP, key_code::LEFT, key_code::RIGHT,
                key_code::END, key_code::DOWN, key_code::PAGE_DOWN, key_code::INS, key_code::DEL}) {
    reported[c] = true;
  }
  range(key_code::CTRL_PRTSC, key_code::CTRL_HOME);  // and Ctrl with left, right, End, PgDn
  reported[key_code::SHIFT_TAB] = true;
  reported[key_code::CTRL_2] = true;
  return reported;
}();

// Keys that neither end the Ctrl+NumLock pause nor reach the key buffer while it lasts, or
// that change only the shift state: Ctrl, the Shifts, Alt, the locks, Ins.
constexpr bool keepsPause(uint8_t code) {
  switch (code) {
    case scan::CTRL:
    case scan::LEFT_SHIFT:
    case scan::RIGHT_SHIFT:
    case scan::ALT:
    case scan::CAPS_LOCK:
    case scan::NUM_LOCK:
    case scan::SCROLL_LOCK:
    case scan::INS:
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
  if (REPORTED_CODES[key.scanCode]) {
    return std::string{'\0', static_cast<char>(key.scanCode)};
  }
  return std::nullopt;
}

Keyboard::Keyboard(Console& console)
    : console_(console), machine_(console.machine), traps_(machine_.attentionFlag()) {}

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
    if (!keepsPause(event.scanCode)) setPaused(false);
    return;
  }
  if (event.release) {
    if (event.scanCode == scan::ALT && !alt) {
      // Alt came up: a code typed on the keypad meanwhile is the key.
      if (altEntry_ && altValue_ != 0) bufferKey(BufferedKey{altValue_, 0, event.shift, false});
      altEntry_ = false;
      altValue_ = 0;
    }
    return;
  }
  if (event.scanCode == scan::NUM_LOCK && !event.e0 && ctrl && !alt) {
    setPaused(true);
    machine_.raiseAttention();
    return;
  }
  if (event.scanCode == scan::SCROLL_LOCK && ctrl && !alt) {
    // Ctrl+Break goes on to the key buffer as its code, behind the keys typed ahead: the line
    // input abandons its line at it, readKey drops it.
    bufferKey(BufferedKey{0, key_code::BREAK, event.shift, event.e0});
    return;
  }
  if (event.scanCode == scan::KEYPAD_ASTERISK && ctrl && !alt) printerEcho_ = !printerEcho_;
  const char digit = event.e0 ? 0 : keypadDigit(event.scanCode);
  if (alt && digit >= '0' && digit <= '9') {
    altEntry_ = true;
    altValue_ = static_cast<uint8_t>(altValue_ * 10 + (digit - '0'));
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

void Keyboard::setPaused(bool paused) {
  if (paused == paused_) return;
  paused_ = paused;
  machine_.port().pauseChanged(paused);
}

void Keyboard::hostEnded() {
  hostEnded_ = true;
  setPaused(false);
  if (!console_.programEnd.ending()) throw ProgramEndRequest{};
}

void Keyboard::collect() {
  if (!machine_.service(*this)) hostEnded();
  while (paused_) {
    machine_.waitPass();
    if (!machine_.service(*this)) hostEnded();
  }
  traps_.collect();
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
}

void Keyboard::setKeyTrapHandler(int16_t n, Routine handler, const Where& where) {
  machine_.charge(Cost::TRAP_BINDING);
  if (!isValidTrapNumber(n) || handler == nullptr) raiseError(ERROR_ILLEGAL_FUNCTION_CALL, where);
  traps_.bind(n, handler);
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
  }
}

void Keyboard::abandonRunningWork() {
  while (std::optional<ReturnRecord> record = records_.popNewest()) {
    if (record->kind == RecordKind::DISPATCH) traps_.handlerReturned(record->trap);
  }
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
  setPaused(false);
}

}  // namespace zept::console
