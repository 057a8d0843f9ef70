#include "console/line_input.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "console/console_system.h"
#include "console/errors.h"

namespace zept::console {
namespace {

// What a key does to the line being edited.
enum class Edit {
  TYPE,           // put its character at the cursor
  ENTER,          // accept the line
  BACKSPACE,      // delete left of the cursor (under it at the start)
  DELETE,         // delete under the cursor
  LEFT,           // one position left
  RIGHT,          // one position right; at the end, type a blank
  HOME,           // to the start
  END,            // to the end
  ERASE_TO_END,   // erase from the cursor to the end
  ERASE_LINE,     // erase the whole line
  WORD_LEFT,      // to the start of the previous word
  WORD_RIGHT,     // to the start of the next word
  TAB,            // blanks up to the next multiple of 8
  TOGGLE_INSERT,  // switch insert mode
  NOTHING,        // no effect
  NOTHING_OFF,    // no effect, but insert mode goes off
  BREAK,          // abandon the input
  BELL,           // refused: the bell sounds
};

bool switchesInsertOff(Edit edit) {
  switch (edit) {
    case Edit::ENTER:
    case Edit::LEFT:
    case Edit::RIGHT:
    case Edit::HOME:
    case Edit::END:
    case Edit::ERASE_TO_END:
    case Edit::ERASE_LINE:
    case Edit::WORD_LEFT:
    case Edit::WORD_RIGHT:
    case Edit::NOTHING_OFF:
    case Edit::BREAK:
      return true;
    default:
      return false;
  }
}

bool isFunctionKeyCode(uint8_t code) {
  return (code >= key_code::F1 && code <= key_code::F10) ||
         (code >= key_code::SHIFT_F1 && code <= key_code::ALT_F10) ||
         (code >= key_code::F11 && code <= key_code::ALT_F12);
}

Edit classify(const BufferedKey& key) {
  uint8_t c = key.character;
  if (c == 0) {
    switch (key.scanCode) {
      case key_code::BREAK:
        return Edit::BREAK;
      case key_code::HOME:
        return Edit::HOME;
      case key_code::LEFT:
        return Edit::LEFT;
      case key_code::RIGHT:
        return Edit::RIGHT;
      case key_code::END:
        return Edit::END;
      case key_code::INS:
        return Edit::TOGGLE_INSERT;
      case key_code::DEL:
        return Edit::DELETE;
      case key_code::CTRL_LEFT:
        return Edit::WORD_LEFT;
      case key_code::CTRL_RIGHT:
        return Edit::WORD_RIGHT;
      case key_code::CTRL_END:
        return Edit::ERASE_TO_END;
      default:
        return isFunctionKeyCode(key.scanCode) ? Edit::NOTHING : Edit::BELL;
    }
  }
  switch (c) {
    case 2:  // Ctrl+B
      return Edit::WORD_LEFT;
    case 3:  // Ctrl+C
      return Edit::BREAK;
    case 5:  // Ctrl+E
      return Edit::ERASE_TO_END;
    case 6:  // Ctrl+F
      return Edit::WORD_RIGHT;
    case 8:  // Backspace, Ctrl+H
      return Edit::BACKSPACE;
    case 9:  // Tab, Ctrl+I
      return Edit::TAB;
    case 10:  // Ctrl+J
      return Edit::NOTHING_OFF;
    case 11:  // Ctrl+K
      return Edit::HOME;
    case 13:  // Enter, Ctrl+M
      return Edit::ENTER;
    case 14:  // Ctrl+N
      return Edit::END;
    case 18:  // Ctrl+R
      return Edit::TOGGLE_INSERT;
    case 20:  // Ctrl+T
      return Edit::NOTHING;
    case 21:  // Ctrl+U
    case 27:  // Esc
      return Edit::ERASE_LINE;
    case 28:  // Ctrl+Backslash
      return Edit::RIGHT;
    case 29:  // Ctrl+]
      return Edit::LEFT;
    case 1:
    case 4:
    case 15:
    case 16:
    case 17:
    case 19:
    case 22:
    case 23:
    case 24:
    case 25:
    case 26:
    case 127:
      return Edit::TYPE;
    default:
      return c >= 32 ? Edit::TYPE : Edit::BELL;  // Ctrl+G, Ctrl+L, ... are refused
  }
}

bool isWordCharacter(uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool isLeadingBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n';
}

// A place on the text grid; column may be columns + 1 (a pending wrap); rows at or below 0
// have scrolled off the top.
struct Cell {
  int row = 1;
  int column = 1;
};

// One line being edited on the display. Character i of the line is shown in cells_[i]; the
// last entry is where the next character after the end goes. The line occupies successive
// cells as the text output writes them, wrapping at the row's end and scrolling the window.
class LineEditor {
 public:
  LineEditor(Console& console, const Where& where, bool redirected, bool& skipLineFeed)
      : console_(console),
        display_(console.display),
        where_(where),
        redirected_(redirected),
        skipLineFeed_(skipLineFeed) {
    const DisplayState& s = display_.state();
    cells_.push_back({s.cursorRow, s.cursorColumn});
  }
  ~LineEditor() { display_.hideInputCursor(); }

  std::string edit() {
    for (;;) {
      BufferedKey key = nextKey();
      if (redirected_ && endsRedirectedLine(key)) break;
      Edit action = classify(key);
      if (switchesInsertOff(action)) insertMode_ = false;
      if (action == Edit::ENTER) break;
      apply(action, key);
    }
    placeTextCursorAtEnd();
    display_.newLine();
    return line_;
  }

 private:
  // Redirected input ends a line at a carriage return, a line feed, or the pair of them.
  bool endsRedirectedLine(const BufferedKey& key) {
    if (key.character == '\r') skipLineFeed_ = true;
    return endsLineByte(key);
  }

  BufferedKey nextKey() {
    if (putBack_) {
      BufferedKey key = *putBack_;
      putBack_.reset();
      return key;
    }
    Keyboard& keyboard = console_.keyboard;
    bool cursorShown = false;
    for (;;) {
      if (std::optional<BufferedKey> key = keyboard.takeKey()) {
        if (cursorShown) display_.hideInputCursor();
        console_.machine.charge(Cost::KEY_READ);
        // A line feed right after a carriage return of redirected input is part of the line
        // end before it.
        if (redirected_ && skipLineFeed_ && key->character == '\n') {
          skipLineFeed_ = false;
          continue;
        }
        skipLineFeed_ = false;
        return *key;
      }
      if (keyboard.inputEnded()) {
        if (cursorShown) display_.hideInputCursor();
        raiseError(ERROR_INPUT_PAST_END, where_);
      }
      if (!cursorShown) {
        showCursor();
        cursorShown = true;
      }
      keyboard.waitPass();
    }
  }

  void apply(Edit action, const BufferedKey& key) {
    size_t length = line_.size();
    switch (action) {
      case Edit::TYPE:
        typeBatch(key);
        break;
      case Edit::BACKSPACE:
        if (pos_ > 0) {
          --pos_;
          erase(pos_, 1);
        } else if (length > 0) {
          erase(0, 1);
        }
        break;
      case Edit::DELETE:
        if (pos_ < length) erase(pos_, 1);
        break;
      case Edit::LEFT:
        if (pos_ > 0) --pos_;
        break;
      case Edit::RIGHT:
        if (pos_ < length) {
          ++pos_;
        } else {
          type(std::string(1, ' '));
        }
        break;
      case Edit::HOME:
        pos_ = 0;
        break;
      case Edit::END:
        pos_ = length;
        break;
      case Edit::ERASE_TO_END:
        erase(pos_, length - pos_);
        break;
      case Edit::ERASE_LINE:
        pos_ = 0;
        erase(0, length);
        break;
      case Edit::WORD_LEFT:
        while (pos_ > 0 && !isWordCharacter(line_[pos_ - 1])) --pos_;
        while (pos_ > 0 && isWordCharacter(line_[pos_ - 1])) --pos_;
        break;
      case Edit::WORD_RIGHT:
        while (pos_ < length && isWordCharacter(line_[pos_])) ++pos_;
        while (pos_ < length && !isWordCharacter(line_[pos_])) ++pos_;
        break;
      case Edit::TAB:
        type(std::string(8 - pos_ % 8, ' '));
        break;
      case Edit::TOGGLE_INSERT:
        insertMode_ = !insertMode_;
        break;
      case Edit::BREAK:
        // "*Break*" is written just after the typed text.
        placeTextCursorAtEnd();
        throw BreakRequest{};
      case Edit::BELL:
        console_.sound.bell();
        break;
      case Edit::ENTER:
      case Edit::NOTHING:
      case Edit::NOTHING_OFF:
        break;
    }
  }

  // A typed character, with the characters typed ahead of it taken in the same batch.
  void typeBatch(const BufferedKey& first) {
    std::string batch(1, static_cast<char>(first.character));
    while (batch.size() < LINE_INPUT_BATCH) {
      std::optional<BufferedKey> key = console_.keyboard.takeKey();
      if (!key) break;
      console_.machine.charge(Cost::KEY_READ);
      if (classify(*key) != Edit::TYPE || (redirected_ && endsLineByte(*key))) {
        putBack_ = key;
        break;
      }
      batch.push_back(static_cast<char>(key->character));
    }
    type(batch);
  }

  static bool endsLineByte(const BufferedKey& key) {
    return key.character == '\r' || key.character == '\n';
  }

  // Put text at the cursor, inserted or over the line; refused whole with one bell when the
  // line would grow past its limit.
  void type(const std::string& text) {
    size_t newLength =
        insertMode_ ? line_.size() + text.size() : std::max(line_.size(), pos_ + text.size());
    if (newLength > LINE_INPUT_MAX_LENGTH) {
      console_.sound.bell();
      return;
    }
    size_t from = pos_;
    if (insertMode_) {
      line_.insert(pos_, text);
      pos_ += text.size();
      redrawFrom(from, line_.size() - text.size());
    } else {
      line_.replace(pos_, std::min(text.size(), line_.size() - pos_), text);
      pos_ += text.size();
      for (size_t i = from; i < pos_; ++i) show(i);
    }
  }

  void erase(size_t from, size_t count) {
    if (count == 0) return;
    size_t oldLength = line_.size();
    line_.erase(from, count);
    redrawFrom(from, oldLength);
  }

  // Show characters from..end of the line, blank the cells of a longer previous line, and
  // keep the cells of the new end.
  void redrawFrom(size_t from, size_t oldLength) {
    for (size_t i = from; i < line_.size(); ++i) show(i);
    for (size_t i = line_.size(); i < oldLength; ++i) writeAt(cells_[i], ' ');
    cells_.resize(line_.size() + 1);
  }

  // Character i on its cell; the cell after the end grows the line onto the next cell.
  void show(size_t i) {
    if (i + 1 < cells_.size()) {
      writeAt(cells_[i], static_cast<uint8_t>(line_[i]));
      return;
    }
    // Character i goes where the end was: writing it may wrap (and scroll) first.
    Cell landed = writeAt(cells_[i], static_cast<uint8_t>(line_[i]));
    cells_[i] = landed;
    cells_.push_back({landed.row, landed.column + 1});
  }

  // Write one character at a cell through the text output; returns the cell it landed in.
  Cell writeAt(Cell cell, uint8_t c) {
    DisplayState& s = display_.state();
    if (cell.row < 1) return cell;  // scrolled off the top: not shown any more
    bool wraps = cell.column > s.columns;
    bool scrolls = wraps && cell.row >= s.rows - 1;
    s.cursorRow = static_cast<uint8_t>(cell.row);
    s.cursorColumn = static_cast<uint8_t>(cell.column);
    display_.writeChar(c);
    if (scrolls) {
      // The window's rows moved up by one; the row below the window stays.
      for (Cell& other : cells_) {
        if (other.row <= s.rows - 1) --other.row;
      }
    }
    return {s.cursorRow, s.cursorColumn - 1};
  }

  void placeTextCursorAtEnd() {
    DisplayState& s = display_.state();
    const Cell& end = cells_.back();
    s.cursorRow = static_cast<uint8_t>(std::max(end.row, 1));
    s.cursorColumn = static_cast<uint8_t>(end.column);
  }

  void showCursor() {
    const DisplayState& s = display_.state();
    Cell cell = cells_[pos_];
    if (cell.row < 1) return;
    if (cell.column > s.columns) {
      // A pending wrap: the next character goes to the start of the next row.
      if (cell.row < s.rows - 1) {
        ++cell.row;
        cell.column = 1;
      } else {
        cell.column = s.columns;
      }
    }
    display_.showInputCursor(static_cast<uint8_t>(cell.row), static_cast<uint8_t>(cell.column),
                             insertMode_);
  }

  Console& console_;
  Display& display_;
  const Where& where_;
  bool redirected_;
  bool& skipLineFeed_;
  std::string line_;
  size_t pos_ = 0;
  bool insertMode_ = false;
  std::vector<Cell> cells_;
  std::optional<BufferedKey> putBack_;
};

void writeText(Display& display, std::string_view text) {
  for (char c : text) display.writeChar(static_cast<uint8_t>(c));
}

}  // namespace

LineAnswer takeAnswer(std::string_view line) {
  size_t i = 0;
  while (i < line.size() && isLeadingBlank(line[i])) ++i;
  if (i < line.size() && line[i] == '"') {
    size_t close = line.find('"', i + 1);
    if (close == std::string_view::npos) return {std::string(line.substr(i + 1)), false};
    size_t rest = close + 1;
    while (rest < line.size() && isLeadingBlank(line[rest])) ++rest;
    return {std::string(line.substr(i + 1, close - i - 1)), rest < line.size()};
  }
  size_t comma = line.find(',', i);
  std::string_view answer = line.substr(i, comma == std::string_view::npos ? line.npos : comma - i);
  while (!answer.empty() && answer.back() == ' ') answer.remove_suffix(1);
  return {std::string(answer), comma != std::string_view::npos};
}

LineInput::LineInput(Console& console) : console_(console) {}

std::string LineInput::readLine(std::string_view prompt, const Where& where) {
  Display& display = console_.display;
  bool redirected = !console_.port.inputIsConsole();
  for (;;) {
    // The prompt continues from the cursor and wraps at the row's end, with no new row first.
    writeText(display, prompt);
    writeText(display, "? ");
    std::string line = LineEditor(console_, where, redirected, skipLineFeed_).edit();
    LineAnswer taken = takeAnswer(line);
    if (!taken.redo) return taken.answer;
    display.newLine();
    writeText(display, "Redo from start");
    display.newLine();
  }
}

}  // namespace zept::console
