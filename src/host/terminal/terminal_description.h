// The terminal's description (terminfo): the strings that set it up and restore it, its
// number of colours and the strings its keys send.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace zept::host::terminal {

// What the terminal's description says, with xterm's strings where it says nothing.
struct TerminalDescription {
  std::string name;            // TERM
  bool known = false;          // the description was found
  bool canPlaceCursor = true;  // it has cursor addressing
  int colours = -1;            // its number of colours, -1 when it does not say
  std::string enterScreen = "\x1b[?1049h", leaveScreen = "\x1b[?1049l";
  std::string keypadOn = "\x1b[?1h\x1b=", keypadOff = "\x1b[?1l\x1b>";
  std::string hideCursor = "\x1b[?25l", showCursor = "\x1b[?25h";
  std::vector<std::pair<std::string, std::string>> keys;  // key strings, by key name
};

// Reads the description of the terminal called term (nullptr or empty: none).
TerminalDescription describeTerminal(const char* term);

}  // namespace zept::host::terminal
