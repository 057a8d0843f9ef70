// The keyboard: the key interceptor, key traps and their handlers, the record stack, the key
// buffer and readKey.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "console/console.h"
#include "console/key_event.h"

namespace zept::console {

class Console;

// One key as the key buffer holds it.
struct BufferedKey {
  uint8_t character = 0;  // 0: the key gives no character
  uint8_t scanCode = 0;   // the PC scan code readKey reports with a zero character
  uint8_t shift = 0;      // ShiftBits at the press
  bool e0 = false;
};

class Keyboard : public KeySink {
 public:
  explicit Keyboard(Console& console);

  // The key interceptor: every key event from the host passes here first.
  void keyEvent(const KeyEvent& event) override;

  std::string readKey();
  void enableKeyTrap(int16_t n, const Where& where);
  void setKeyTrapHandler(int16_t n, Routine handler, const Where& where);
  void pollEvents(const Where& where);
  void callSubroutine(Routine routine, const Where& where);
  void returnFromSubroutine(const Where& where);
  // For continueAt: release the newest record of the current activation; when it is a
  // dispatch record, the activation before it becomes current again.
  void releaseEnteringRecord();

  // The collection step of pollEvents alone, with the host pumped when due. Every pass of
  // every console wait runs it.
  void collect();
  // One pass of a console wait: machine time runs on by one sound tick, then collect().
  void waitPass();

  // Ctrl+PrtSc printer echo is on.
  bool printerEcho() const;

  // The next key from the key buffer (or the next byte of redirected input), without waiting.
  std::optional<BufferedKey> takeKey();
  void discardKeys();
  // The key pause's wait: one key, not echoed; keys caught by traps do not end it.
  void waitForKey();

  // Shut-down step: the key interceptor is taken away.
  void shutDown();

 private:
  Console& console_;
};

}  // namespace zept::console
