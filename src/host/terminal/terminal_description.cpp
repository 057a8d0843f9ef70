#include "host/terminal/terminal_description.h"

// The terminfo interface defines macros by the capabilities' long names: it comes last.
#include <curses.h>
#include <term.h>

#include <array>

namespace zept::host::terminal {
namespace {

bool stringCapability(const char* name, std::string& into) {
  const char* value = tigetstr(const_cast<char*>(name));
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return false;
  into = value;
  return true;
}

}  // namespace

TerminalDescription describeTerminal(const char* term) {
  TerminalDescription description;
  if (term == nullptr || *term == '\0') return description;
  description.name = term;
  int status = 0;
  // Reads the description only: no output, and the error goes to status, not to stderr.
  if (setupterm(term, -1, &status) != OK) return description;
  description.known = true;
  std::string value;
  description.canPlaceCursor = stringCapability("cup", value);
  description.colours = tigetnum(const_cast<char*>("colors"));
  if (description.colours < 0) description.colours = -1;
  // An empty string where the terminal has no alternate screen or no keypad mode.
  description.enterScreen = stringCapability("smcup", value) ? value : "";
  description.leaveScreen = stringCapability("rmcup", value) ? value : "";
  description.keypadOn = stringCapability("smkx", value) ? value : "";
  description.keypadOff = stringCapability("rmkx", value) ? value : "";
  if (stringCapability("civis", value)) description.hideCursor = value;
  if (stringCapability("cnorm", value)) description.showCursor = value;

  struct KeyCapability {
    const char* capability;
    const char* name;
  };
  static constexpr std::array<KeyCapability, 17> KEYS = {{
      {"kcuu1", "Up"},
      {"kcud1", "Down"},
      {"kcub1", "Left"},
      {"kcuf1", "Right"},
      {"khome", "Home"},
      {"kend", "End"},
      {"kich1", "Ins"},
      {"kdch1", "Del"},
      {"kpp", "PgUp"},
      {"knp", "PgDn"},
      {"kcbt", "Shift+Tab"},
      {"ka1", "KP7"},
      {"ka3", "KP9"},
      {"kb2", "KP5"},
      {"kc1", "KP1"},
      {"kc3", "KP3"},
      {"kent", "KPEnter"},
  }};
  for (const KeyCapability& key : KEYS) {
    if (stringCapability(key.capability, value)) description.keys.emplace_back(value, key.name);
  }
  // F1..F12, then the same with Shift (kf13..kf24) and with Ctrl (kf25..kf36), as xterm
  // numbers them.
  for (int n = 1; n <= 36; ++n) {
    const std::string capability = "kf" + std::to_string(n);
    if (!stringCapability(capability.c_str(), value)) continue;
    const int key = (n - 1) % 12 + 1;
    const char* prefix = n <= 12 ? "" : n <= 24 ? "Shift+" : "Ctrl+";
    description.keys.emplace_back(value, prefix + std::string("F") + std::to_string(key));
  }
  del_curterm(cur_term);
  return description;
}

}  // namespace zept::host::terminal
