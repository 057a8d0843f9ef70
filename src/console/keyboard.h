// The keyboard: the key interceptor, key traps and their handlers, the record stack, the key
// buffer and readKey.
//
// A press of an enabled trap's key is caught at once and never reaches the key buffer; its
// handler runs inside a later pollEvents, as a subroutine of the step that polled, with its
// trap suspended until it returns. Every other key goes into a PC-style key buffer of 15 keys
// as the PC rules translate it (a US layout, or the character the host's layout gives).
// Ctrl+NumLock pauses the program until a further key, Ctrl+PrtSc switches printer echo.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "console/console.h"
#include "console/key_event.h"
#include "console/key_traps.h"
#include "console/machine.h"
#include "console/return_records.h"
#include "console/scan_codes.h"

namespace zept::console {

class Console;

// One key as the key buffer holds it.
struct BufferedKey {
  uint8_t character = 0;  // 0: the key gives no character
  uint8_t scanCode = 0;   // the PC scan code readKey reports with a zero character
  uint8_t shift = 0;      // ShiftBits at the press
  bool e0 = false;
};

// Codes that keys without a character carry in BufferedKey::scanCode (with character 0).
// Keys with a character carry the scan code of their key (or 0 for an Alt+keypad entry).
// A key alone gives its scan code; with Shift, Ctrl or Alt most give codes of their own.
namespace key_code {
inline constexpr uint8_t BREAK = 0x00;  // Ctrl+Break (Ctrl+ScrollLock, Ctrl+Pause)
inline constexpr uint8_t CTRL_2 = 0x03;
inline constexpr uint8_t SHIFT_TAB = scan::TAB;
inline constexpr uint8_t F1 = scan::F1;  // ..F10 0x44; with Shift 0x54.., Ctrl 0x5E.., Alt 0x68..
inline constexpr uint8_t F10 = scan::F10;
inline constexpr uint8_t HOME = scan::HOME;
inline constexpr uint8_t UP = scan::UP;
inline constexpr uint8_t PAGE_UP = scan::PAGE_UP;
inline constexpr uint8_t LEFT = scan::LEFT;
inline constexpr uint8_t KEYPAD_CENTRE = scan::KEYPAD_CENTRE;
inline constexpr uint8_t RIGHT = scan::RIGHT;
inline constexpr uint8_t END = scan::END;
inline constexpr uint8_t DOWN = scan::DOWN;
inline constexpr uint8_t PAGE_DOWN = scan::PAGE_DOWN;
inline constexpr uint8_t INS = scan::INS;
inline constexpr uint8_t DEL = scan::DEL;
inline constexpr uint8_t SHIFT_F1 = 0x54;
inline constexpr uint8_t CTRL_F1 = 0x5E;
inline constexpr uint8_t ALT_F1 = 0x68;
inline constexpr uint8_t ALT_F10 = 0x71;
inline constexpr uint8_t CTRL_PRTSC = 0x72;
inline constexpr uint8_t CTRL_LEFT = 0x73;
inline constexpr uint8_t CTRL_RIGHT = 0x74;
inline constexpr uint8_t CTRL_END = 0x75;
inline constexpr uint8_t CTRL_PAGE_DOWN = 0x76;
inline constexpr uint8_t CTRL_HOME = 0x77;
inline constexpr uint8_t ALT_1 = 0x78;  // ..Alt+0 0x81
inline constexpr uint8_t ALT_MINUS = 0x82;
inline constexpr uint8_t ALT_EQUALS = 0x83;
inline constexpr uint8_t CTRL_PAGE_UP = 0x84;
inline constexpr uint8_t F11 = 0x85;
inline constexpr uint8_t F12 = 0x86;
inline constexpr uint8_t SHIFT_F11 = 0x87;
inline constexpr uint8_t SHIFT_F12 = 0x88;
inline constexpr uint8_t CTRL_F11 = 0x89;
inline constexpr uint8_t CTRL_F12 = 0x8A;
inline constexpr uint8_t ALT_F11 = 0x8B;
inline constexpr uint8_t ALT_F12 = 0x8C;
inline constexpr uint8_t CTRL_UP = 0x8D;
inline constexpr uint8_t CTRL_KEYPAD_MINUS = 0x8E;
inline constexpr uint8_t CTRL_KEYPAD_CENTRE = 0x8F;
inline constexpr uint8_t CTRL_KEYPAD_PLUS = 0x90;
inline constexpr uint8_t CTRL_DOWN = 0x91;
inline constexpr uint8_t CTRL_INS = 0x92;
inline constexpr uint8_t CTRL_DEL = 0x93;
inline constexpr uint8_t CTRL_TAB = 0x94;
inline constexpr uint8_t CTRL_KEYPAD_SLASH = 0x95;
// Alt with a key of the separate cursor block: its scan code plus this (Alt+Home 0x97).
inline constexpr uint8_t ALT_CURSOR_BLOCK_OFFSET = 0x50;
inline constexpr uint8_t ALT_KEYPAD_SLASH = 0xA4;
inline constexpr uint8_t ALT_TAB = 0xA5;
inline constexpr uint8_t ALT_KEYPAD_ENTER = 0xA6;
// A byte of redirected input comes from no key: it carries this code.
inline constexpr uint8_t INPUT_BYTE = 0xFF;
}  // namespace key_code

inline constexpr int KEY_BUFFER_CAPACITY = 15;

// The key a press puts into the key buffer by the PC rules, nullopt when it puts none
// (modifier and lock keys, Print Screen, releases). Printable characters come from
// event.character when the host gives one and neither Ctrl nor Alt is held, and Ctrl with a
// letter follows the letter it names; everything else follows the US layout. Alt+keypad entry and
// Ctrl+Break are the keyboard's, not this.
std::optional<BufferedKey> translateKeyPress(const KeyEvent& event);

// What readKey returns for a buffered key: its character, or a zero character and its code
// for the keys that report one; nullopt for a key that readKey drops.
std::optional<std::string> keyText(const BufferedKey& key);

class Keyboard : public KeySink {
 public:
  explicit Keyboard(Console& console);

  // The key interceptor: every key event from the host passes here first.
  void keyEvent(const KeyEvent& event) override;

  std::string readKey();
  void enableKeyTrap(int16_t n, const Where& where);
  void setKeyTrapHandler(int16_t n, Routine handler, const Where& where);
  // A poll point whose cost is charged already (the inline poll of console.h). Attention stays
  // raised while a handler is queued, so that such a poll need test nothing else.
  void pollCharged(const Where& where) {
    if (!machine_.attention()) return;
    pollDue(where);
  }
  void callSubroutine(Routine routine, const Where& where);
  void returnFromSubroutine(const Where& where);
  // For continueAt: all the work that was running is abandoned. Every record is released and
  // the main sequence is the current activation again, with nothing pending; every trap whose
  // handler was abandoned is live again, as if that handler had returned (a press it held is
  // queued).
  void abandonRunningWork();

  // The collection step of pollEvents alone, with the host pumped when due (and the
  // Ctrl+NumLock pause held here). When the host asks the program to end, it throws
  // ProgramEndRequest unless the end sequence has begun. Every pass of every console wait
  // runs it.
  void collect();
  // One pass of a console wait: the machine's pass (machine time runs on to the next sound
  // tick, or to the host's next deadline where that comes first), then collect().
  void waitPass();
  // A pass of the one wait that collects nothing (a tone waiting for room in the queue): the
  // machine's pass and a pump of the host; caught presses stay caught.
  void waitPassUncollected();

  // Ctrl+PrtSc printer echo is on.
  bool printerEcho() const;

  // The next key from the key buffer (or the next byte of redirected input), without waiting.
  // Keys that readKey drops are returned too. At the end of redirected input: nullopt, and
  // inputEnded() is true from then on.
  std::optional<BufferedKey> takeKey();
  bool inputEnded() const { return inputEnded_; }
  void discardKeys();
  // The key pause's wait: one key, not echoed; keys caught by traps do not end it, and no
  // handler runs. Returns early when the host asks the program to end.
  void waitForKey();

  // Shut-down step: the key interceptor is taken away.
  void shutDown();

  // State, for tests and diagnostics.
  const KeyTraps& traps() const { return traps_; }
  const ReturnRecords& records() const { return records_; }
  bool paused() const { return paused_; }
  int bufferedKeys() const { return bufferCount_; }

 private:
  void pollDue(const Where& where);
  void bufferKey(const BufferedKey& key);
  std::optional<BufferedKey> popKey();
  // Handles the host's request to end the program.
  void hostEnded();
  // Starts or ends the Ctrl+NumLock pause, and tells the machine's port.
  void setPaused(bool paused);

  Console& console_;
  Machine& machine_;
  KeyTraps traps_;
  ReturnRecords records_;
  std::array<BufferedKey, KEY_BUFFER_CAPACITY> buffer_{};
  int bufferHead_ = 0;
  int bufferCount_ = 0;
  bool printerEcho_ = false;
  bool paused_ = false;
  bool shutDown_ = false;
  bool hostEnded_ = false;
  bool inputEnded_ = false;
  // Alt+keypad entry: the code typed on the keypad while Alt is held.
  bool altEntry_ = false;
  uint8_t altValue_ = 0;
};

}  // namespace zept::console
