#include "host/terminal/key_decoder.h"

#include <array>

namespace zept::host::terminal {
namespace {

constexpr char ESC = 0x1b;
constexpr char BEL = 0x07;
// A sequence longer than this is no key and no answer. Without its end it is kept no longer:
// the rest of it, up to its end, is passed over as it comes.
constexpr size_t MAX_SEQUENCE = 64;
constexpr size_t MAX_APC = 512;
// An X10 mouse report: ESC [ M and three bytes (button, column, row), each of any value.
constexpr size_t X10_MOUSE_LENGTH = 6;

// Modifier bits of xterm's and the kitty protocol's modifier parameter (its value less one).
constexpr int MOD_SHIFT = 1, MOD_ALT = 2, MOD_CTRL = 4, MOD_CAPS_LOCK = 64;

// The key name of one plain byte; "" when it is none.
std::string plainKeyName(unsigned char byte) {
  switch (byte) {
    case 0x0D:
      return "Enter";
    case 0x09:
      return "Tab";
    case 0x7F:
    case 0x08:
      return "Backspace";
    case 0x1B:
      return "Esc";
    case 0x20:
      return "Space";
    case 0x00:
      return "Ctrl+Space";
    case 0x1C:
      return "Ctrl+\\";
    case 0x1D:
      return "Ctrl+]";
    case 0x1E:
      return "Ctrl+6";
    case 0x1F:
      return "Ctrl+-";
    default:
      break;
  }
  if (byte < 0x20) return std::string("Ctrl+") + static_cast<char>('a' + byte - 1);
  if (byte < 0x7F) return std::string(1, static_cast<char>(byte));
  return {};
}

std::string withModifiers(const std::string& base, int bits) {
  if (base.empty()) return base;
  std::string name;
  if (bits & MOD_CTRL) name += "Ctrl+";
  if (bits & MOD_ALT) name += "Alt+";
  if (bits & MOD_SHIFT) name += "Shift+";
  return name + base;
}

// The name of a key of the kitty protocol by its code; "" for keys without one (the
// modifiers themselves, F13 and beyond, media keys).
std::string kittyKeyName(long code) {
  if (code == 13) return "Enter";
  if (code == 9) return "Tab";
  if (code == 27) return "Esc";
  if (code == 127 || code == 8) return "Backspace";
  if (code == 32) return "Space";
  if (code > 32 && code < 127) return std::string(1, static_cast<char>(code));
  static constexpr std::array<const char*, 29> KEYPAD = {
      "KP0", "KP1", "KP2", "KP3", "KP4",     "KP5", "KP6", "KP7", "KP8", "KP9", "KP.",
      "KP/", "KP*", "KP-", "KP+", "KPEnter", "",    "",  // equal, separator
      "KP4", "KP6", "KP8", "KP2", "KP9",     "KP3", "KP7", "KP1", "KP0", "KP.", "KP5",
  };
  if (code >= 57399 && code < 57399 + long(KEYPAD.size())) return KEYPAD[size_t(code - 57399)];
  switch (code) {
    case 57358:
      return "CapsLock";
    case 57359:
      return "ScrollLock";
    case 57360:
      return "NumLock";
    case 57361:
      return "PrtSc";
    case 57362:
      return "Pause";
    default:
      return {};
  }
}

// The key of a "CSI number ~" sequence.
std::string tildeKeyName(long number) {
  switch (number) {
    case 1:
    case 7:
      return "Home";
    case 2:
      return "Ins";
    case 3:
      return "Del";
    case 4:
    case 8:
      return "End";
    case 5:
      return "PgUp";
    case 6:
      return "PgDn";
    case 11:
      return "F1";
    case 12:
      return "F2";
    case 13:
      return "F3";
    case 14:
      return "F4";
    case 15:
      return "F5";
    case 17:
      return "F6";
    case 18:
      return "F7";
    case 19:
      return "F8";
    case 20:
      return "F9";
    case 21:
      return "F10";
    case 23:
      return "F11";
    case 24:
      return "F12";
    default:
      return {};
  }
}

// The key of a CSI or SS3 sequence ending in a letter.
std::string letterKeyName(char final, bool ss3) {
  switch (final) {
    case 'A':
      return "Up";
    case 'B':
      return "Down";
    case 'C':
      return "Right";
    case 'D':
      return "Left";
    case 'H':
      return "Home";
    case 'F':
      return "End";
    case 'E':
      return "KP5";
    case 'P':
      return "F1";
    case 'Q':
      return "F2";
    case 'R':
      return "F3";
    case 'S':
      return "F4";
    default:
      break;
  }
  if (!ss3) return {};
  // The keypad in application mode.
  if (final >= 'p' && final <= 'y') return std::string("KP") + static_cast<char>('0' + final - 'p');
  switch (final) {
    case 'M':
      return "KPEnter";
    case 'j':
      return "KP*";
    case 'k':
      return "KP+";
    case 'm':
      return "KP-";
    case 'n':
      return "KP.";
    case 'o':
      return "KP/";
    default:
      return {};
  }
}

TerminalInput keyInput(std::string name, TerminalKey::Action action, bool kittyForm) {
  TerminalInput input;
  input.key = TerminalKey{std::move(name), action, kittyForm};
  return input;
}

TerminalInput replyInput(TerminalReply::Kind kind, std::vector<int> values, bool ok) {
  TerminalInput input;
  input.isKey = false;
  input.reply = TerminalReply{kind, std::move(values), ok};
  return input;
}

// The parameters of a CSI sequence: fields split by ';', each split by ':' into its parts;
// -1 for a part left empty.
using Params = std::vector<std::vector<long>>;

long part(const Params& params, size_t field, size_t index, long fallback) {
  if (field >= params.size() || index >= params[field].size() || params[field][index] < 0) {
    return fallback;
  }
  return params[field][index];
}

}  // namespace

void KeyDecoder::addKeyString(std::string bytes, std::string name) {
  if (bytes.size() < 2 || bytes[0] != ESC || name.empty()) return;
  keyStrings_.emplace_back(std::move(bytes), std::move(name));
}

void KeyDecoder::feed(std::string_view bytes, std::vector<TerminalInput>& out) {
  buffer_.append(bytes);
  decode(false, out);
}

void KeyDecoder::flush(std::vector<TerminalInput>& out) {
  decode(true, out);
  // A sequence still being passed over has been cut short: the next bytes are keys again.
  skipping_ = Skipping::NONE;
  buffer_.clear();
}

void KeyDecoder::decode(bool final, std::vector<TerminalInput>& out) {
  while (!buffer_.empty()) {
    if (skipping_ != Skipping::NONE) {
      buffer_.erase(0, skipped());
      if (skipping_ != Skipping::NONE) return;  // its end has not come yet
      continue;
    }
    size_t consumed = 0;
    if (decodeOne(final, out, consumed) == Result::INCOMPLETE && !final) return;
    buffer_.erase(0, consumed > 0 ? consumed : buffer_.size());
  }
}

size_t KeyDecoder::skipped() {
  for (size_t i = 0; i < buffer_.size(); ++i) {
    const auto byte = static_cast<unsigned char>(buffer_[i]);
    if (skipping_ == Skipping::CSI) {
      if (byte >= 0x20 && byte <= 0x3F) continue;  // parameters and intermediates
      skipping_ = Skipping::NONE;
      // The final byte ends it; any other byte is none of it and is decoded.
      return byte >= 0x40 && byte <= 0x7E ? i + 1 : i;
    }
    // A string ends with BEL or ST (ESC \); an Escape with anything else cuts it short.
    if (byte == BEL) {
      skipping_ = Skipping::NONE;
      return i + 1;
    }
    if (byte == ESC) {
      if (i + 1 == buffer_.size()) return i;  // ST may follow
      skipping_ = Skipping::NONE;
      return buffer_[i + 1] == '\\' ? i + 2 : i;
    }
  }
  return buffer_.size();
}

KeyDecoder::Result KeyDecoder::decodeOne(bool final, std::vector<TerminalInput>& out,
                                         size_t& consumed) {
  const auto lead = static_cast<unsigned char>(buffer_[0]);
  if (lead == ESC) return decodeEscape(final, out, consumed);
  if (lead < 0x80) {
    consumed = 1;
    out.push_back(keyInput(plainKeyName(lead), TerminalKey::Action::PRESS, false));
    return Result::DONE;
  }
  // UTF-8: a key of the US keyboard types none of these, so they are passed over whole.
  const size_t length = (lead & 0xE0) == 0xC0   ? 2
                        : (lead & 0xF0) == 0xE0 ? 3
                        : (lead & 0xF8) == 0xF0 ? 4
                                                : 1;
  if (buffer_.size() < length && !final) return Result::INCOMPLETE;
  consumed = std::min(length, buffer_.size());
  return Result::DONE;
}

KeyDecoder::Result KeyDecoder::decodeEscape(bool final, std::vector<TerminalInput>& out,
                                            size_t& consumed) {
  // The terminal description's own strings first.
  bool prefixOfOne = false;
  for (const auto& [bytes, name] : keyStrings_) {
    if (buffer_.starts_with(bytes)) {
      consumed = bytes.size();
      out.push_back(keyInput(name, TerminalKey::Action::PRESS, false));
      return Result::DONE;
    }
    if (bytes.starts_with(buffer_)) prefixOfOne = true;
  }
  if (prefixOfOne && !final) return Result::INCOMPLETE;

  if (buffer_.size() == 1) {
    if (!final) return Result::INCOMPLETE;
    consumed = 1;
    out.push_back(keyInput("Esc", TerminalKey::Action::PRESS, false));
    return Result::DONE;
  }
  const char second = buffer_[1];
  // OSC, DCS, SOS and PM: strings the terminal sends in answers; none of them is a key.
  const bool string = second == ']' || second == 'P' || second == 'X' || second == '^';
  if (second == '[' || second == 'O' || second == '_' || string) {
    if (buffer_.size() == 2) {
      if (!final) return Result::INCOMPLETE;
      consumed = 2;
      out.push_back(keyInput(std::string("Alt+") + second, TerminalKey::Action::PRESS, false));
      return Result::DONE;
    }
    if (string) {
      consumed = 2;
      skipping_ = Skipping::STRING;
      return Result::DONE;
    }
    Result result = second == '['   ? decodeCsi(out, consumed)
                    : second == 'O' ? decodeSs3(out, consumed)
                                    : decodeApc(out, consumed);
    if (result == Result::INCOMPLETE && final) {
      consumed = buffer_.size();  // a sequence cut short: nothing to make of it
      return Result::DONE;
    }
    return result;
  }
  if (second == ESC) {
    consumed = 1;
    out.push_back(keyInput("Esc", TerminalKey::Action::PRESS, false));
    return Result::DONE;
  }
  // Escape in front of a key: Alt with it.
  const auto byte = static_cast<unsigned char>(second);
  consumed = 2;
  if (byte < 0x80) {
    std::string name = plainKeyName(byte);
    if (name.starts_with("Ctrl+")) {
      name = "Ctrl+Alt+" + name.substr(5);
    } else {
      name = "Alt+" + name;
    }
    out.push_back(keyInput(name, TerminalKey::Action::PRESS, false));
  }
  return Result::DONE;
}

KeyDecoder::Result KeyDecoder::decodeCsi(std::vector<TerminalInput>& out, size_t& consumed) {
  // The Linux console's F1 to F5: ESC [ [ A .. E.
  if (buffer_.size() >= 3 && buffer_[2] == '[') {
    if (buffer_.size() < 4) return Result::INCOMPLETE;
    consumed = 4;
    if (buffer_[3] >= 'A' && buffer_[3] <= 'E') {
      out.push_back(keyInput(std::string("F") + static_cast<char>('1' + buffer_[3] - 'A'),
                             TerminalKey::Action::PRESS, false));
    }
    return Result::DONE;
  }
  if (buffer_.size() >= 3 && buffer_[2] == 'M') {
    if (buffer_.size() < X10_MOUSE_LENGTH) return Result::INCOMPLETE;
    consumed = X10_MOUSE_LENGTH;
    return Result::DONE;
  }
  size_t i = 2;
  char marker = 0;
  if (i < buffer_.size() && buffer_[i] >= '<' && buffer_[i] <= '?') marker = buffer_[i++];
  Params params(1);
  params.back().push_back(-1);
  bool markerInside = false;  // < = > ? after the start: a sequence, but none of a key
  for (;; ++i) {
    if (i >= buffer_.size()) {
      if (buffer_.size() > MAX_SEQUENCE) {
        consumed = buffer_.size();
        skipping_ = Skipping::CSI;
        return Result::DONE;
      }
      return Result::INCOMPLETE;
    }
    const char c = buffer_[i];
    if (c >= '0' && c <= '9') {
      long& value = params.back().back();
      value = (value < 0 ? 0 : value) * 10 + (c - '0');
      if (value > 1'000'000) value = 1'000'000;
    } else if (c == ';') {
      params.emplace_back(1, -1);
    } else if (c == ':') {
      params.back().push_back(-1);
    } else if (c >= 0x20 && c <= 0x2F) {
      // an intermediate byte: none of the keys has one
    } else if (c >= 0x3C && c <= 0x3F) {
      markerInside = true;
    } else if (c >= 0x40 && c <= 0x7E) {
      break;
    } else {
      consumed = i;  // not a sequence after all: drop what came so far
      return Result::DONE;
    }
  }
  consumed = i + 1;
  // Longer than any key or answer: passed over, as it would have been cut by a read.
  if (consumed > MAX_SEQUENCE || markerInside) return Result::DONE;
  const char final = buffer_[i];

  if (marker == '?') {
    std::vector<int> values;
    for (const auto& field : params) values.push_back(static_cast<int>(field[0]));
    if (final == 'c')
      out.push_back(replyInput(TerminalReply::Kind::DEVICE_ATTRIBUTES, values, true));
    if (final == 'u') out.push_back(replyInput(TerminalReply::Kind::KITTY_KEYBOARD, values, true));
    return Result::DONE;
  }
  if (marker != 0) return Result::DONE;
  if (final == 't') {
    if (part(params, 0, 0, 0) == 6) {
      out.push_back(replyInput(
          TerminalReply::Kind::CELL_SIZE,
          {static_cast<int>(part(params, 1, 0, 0)), static_cast<int>(part(params, 2, 0, 0))},
          true));
    }
    return Result::DONE;
  }

  int bits = static_cast<int>(part(params, 1, 0, 1) - 1);  // the modifiers
  const long event = part(params, 1, 1, 1);
  const TerminalKey::Action action = event == 2   ? TerminalKey::Action::REPEAT
                                     : event == 3 ? TerminalKey::Action::RELEASE
                                                  : TerminalKey::Action::PRESS;
  std::string name;
  bool kittyForm = params.size() > 1 && params[1].size() > 1;  // an event type was given
  if (final == 'u') {
    kittyForm = true;
    name = kittyKeyName(part(params, 0, 0, 0));
    if (name.empty()) name = kittyKeyName(part(params, 0, 2, 0));  // the key's US place
    // CapsLock makes a letter upper case as Shift does.
    if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z' && (bits & MOD_CAPS_LOCK)) {
      if (bits & MOD_SHIFT) {
        bits &= ~MOD_SHIFT;
      } else {
        name[0] = static_cast<char>(name[0] - 'a' + 'A');
      }
    }
  } else if (final == '~') {
    const long number = part(params, 0, 0, 0);
    if (number == 27) {
      // xterm's modifyOtherKeys: CSI 27 ; modifiers ; code ~
      name = kittyKeyName(part(params, 2, 0, 0));
    } else {
      name = tildeKeyName(number);
    }
  } else if (final == 'Z') {
    name = "Tab";
    bits |= MOD_SHIFT;
  } else {
    name = letterKeyName(final, false);
  }
  if (!name.empty()) out.push_back(keyInput(withModifiers(name, bits), action, kittyForm));
  return Result::DONE;
}

KeyDecoder::Result KeyDecoder::decodeSs3(std::vector<TerminalInput>& out, size_t& consumed) {
  size_t i = 2;
  int modifier = 0;
  while (i < buffer_.size() && buffer_[i] >= '0' && buffer_[i] <= '9' && i < 6) {
    modifier = modifier * 10 + (buffer_[i] - '0');
    ++i;
  }
  if (i >= buffer_.size()) return Result::INCOMPLETE;
  consumed = i + 1;
  const std::string name = letterKeyName(buffer_[i], true);
  if (!name.empty()) {
    out.push_back(keyInput(withModifiers(name, modifier > 0 ? modifier - 1 : 0),
                           TerminalKey::Action::PRESS, false));
  }
  return Result::DONE;
}

KeyDecoder::Result KeyDecoder::decodeApc(std::vector<TerminalInput>& out, size_t& consumed) {
  const size_t end = buffer_.find_first_of(std::string_view("\x1b\x07", 2), 2);
  if (end == std::string::npos || (buffer_[end] == ESC && end + 1 == buffer_.size())) {
    if (buffer_.size() > MAX_APC) {
      consumed = 2;  // the rest is passed over as it comes, to its end
      skipping_ = Skipping::STRING;
      return Result::DONE;
    }
    return Result::INCOMPLETE;
  }
  if (buffer_[end] == ESC && buffer_[end + 1] != '\\') {
    consumed = end;  // cut short: the Escape starts something else
    return Result::DONE;
  }
  consumed = end + (buffer_[end] == BEL ? 1 : 2);
  if (consumed > MAX_APC) return Result::DONE;  // no answer, as where a read cuts it
  const std::string_view body = std::string_view(buffer_).substr(2, end - 2);
  if (body.starts_with("G")) {
    const size_t semicolon = body.find(';');
    const bool ok = semicolon != std::string_view::npos && body.substr(semicolon + 1) == "OK";
    out.push_back(replyInput(TerminalReply::Kind::KITTY_GRAPHICS, {}, ok));
  }
  return Result::DONE;
}

}  // namespace zept::host::terminal
