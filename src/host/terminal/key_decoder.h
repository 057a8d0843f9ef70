// What a terminal sends when keys are pressed, decoded: plain bytes and UTF-8, Ctrl with
// letters, Alt as an Escape in front, the escape sequences of the cursor keys, the editing
// block, F1 to F12 with their modifiers, the keypad in application mode (its own codes, apart
// from the arrows), the terminal description's own key strings, and the kitty keyboard
// protocol with its presses, repeats and releases. Each key comes out by the name a script
// gives it (host/input/virtual_keyboard.h): "F5", "Shift+F5", "Ctrl+c", "KP8", "A". Also decoded:
// the terminal's answers to the questions asked at start (device attributes, the kitty
// keyboard and graphics protocols, the cell size in pixels).
//
// Other sequences a terminal may send are passed over whole, however long and however split:
// CSI sequences to their final byte, OSC, DCS, APC, SOS and PM strings to their BEL or ST, and
// mouse reports (X10's ESC [ M with its three bytes, SGR's ESC [ < ... M or m).
//
// Bytes come in as the terminal sends them, split anywhere. An Escape alone cannot be told
// from the start of a sequence until a moment has passed with nothing more: pending() says a
// sequence is incomplete, and flush() decodes what waits when that moment is over.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zept::host::terminal {

struct TerminalKey {
  enum class Action : uint8_t { PRESS, REPEAT, RELEASE };
  std::string name;  // a script's key name, with Ctrl+, Alt+ and Shift+ prefixes
  Action action = Action::PRESS;
  // Came as an escape sequence of the kitty protocol (which reports releases when asked to),
  // not as plain bytes.
  bool kittyForm = false;
  friend bool operator==(const TerminalKey&, const TerminalKey&) = default;
};

struct TerminalReply {
  enum class Kind : uint8_t {
    DEVICE_ATTRIBUTES,  // CSI ? ... c: values the terminal has (4: sixel graphics)
    KITTY_KEYBOARD,     // CSI ? flags u: the kitty keyboard protocol is there
    KITTY_GRAPHICS,     // APC G ...: the kitty graphics protocol answered (ok: it works)
    CELL_SIZE,          // CSI 6 ; height ; width t: a cell's size in pixels
  };
  Kind kind = Kind::DEVICE_ATTRIBUTES;
  std::vector<int> values;
  bool ok = false;
};

struct TerminalInput {
  bool isKey = true;
  TerminalKey key;
  TerminalReply reply;
};

class KeyDecoder {
 public:
  KeyDecoder() = default;

  // A key string from the terminal's description (such as kf5 = "\x1b[15~"), by key name.
  // These come first, before the sequences every terminal of the xterm kind knows.
  void addKeyString(std::string bytes, std::string name);

  // Decodes the bytes that complete keys or answers; keeps an incomplete sequence.
  void feed(std::string_view bytes, std::vector<TerminalInput>& out);
  // An incomplete sequence waits for more bytes.
  bool pending() const { return !buffer_.empty() || skipping_ != Skipping::NONE; }
  // No more bytes came: what waits is keys as it stands (an Escape alone is Esc, Escape and
  // '[' is Alt+[), and a sequence being passed over has ended.
  void flush(std::vector<TerminalInput>& out);

 private:
  enum class Result { DONE, INCOMPLETE };
  // A sequence too long to keep, passed over as its bytes come: a CSI sequence, or a string.
  enum class Skipping : uint8_t { NONE, CSI, STRING };

  void decode(bool final, std::vector<TerminalInput>& out);
  // How many bytes at the start of buffer_ belong to the sequence passed over; ends the
  // skipping where its end is among them.
  size_t skipped();
  // Decodes one key or answer from the start of buffer_; consumed says how many bytes.
  Result decodeOne(bool final, std::vector<TerminalInput>& out, size_t& consumed);
  Result decodeEscape(bool final, std::vector<TerminalInput>& out, size_t& consumed);
  Result decodeCsi(std::vector<TerminalInput>& out, size_t& consumed);
  Result decodeSs3(std::vector<TerminalInput>& out, size_t& consumed);
  Result decodeApc(std::vector<TerminalInput>& out, size_t& consumed);

  std::vector<std::pair<std::string, std::string>> keyStrings_;  // bytes, name
  std::string buffer_;
  Skipping skipping_ = Skipping::NONE;
};

}  // namespace zept::host::terminal
