/*
 * Turns a music string into sound segments, one command at a time. The interpreter keeps a stack
 * of texts with a read position each; the command letter picks a handler, and the handler pulls
 * its arguments from that same position, so the order of its reads is the grammar. Settings go
 * straight into the caller's MusicState, so they carry over between nested strings and later
 * calls, even when an error ends the string halfway. Notes and rests are worked out from the
 * settings in force at that moment and handed to the sink at once. Variables are stored and looked
 * up under one canonical spelling.
 */
#include "console/music_notation.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "console/errors.h"
#include "console/number_model.h"

namespace zept::console {
namespace {

// The notes of octave 6, C to B.
constexpr std::array<uint16_t, 12> OCTAVE_6_HZ = {4186, 4435, 4699, 4978, 5274, 5588,
                                                  5920, 6272, 6645, 7040, 7459, 7902};
// Semitones of the note letters A to G, counted from C.
constexpr std::array<int, 7> LETTER_SEMITONE = {9, 11, 0, 2, 4, 5, 7};
// Levels of "X" allowed below the string given.
constexpr size_t MAX_NESTING = 5;
constexpr int MAX_DIGITS = 4;

// A line break is not a blank: it reaches the command switch and is refused there.
bool isBlank(char c) {
  return c == ' ' || c == '\t';
}
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}
bool isLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
char upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// A number as a command's argument: its value and whether a ";" ended it.
struct Number {
  int value = 0;
  bool endedBySemicolon = false;
};

class Interpreter {
 public:
  Interpreter(std::string_view music, MusicState& state, const MusicVariables& variables,
              MusicSink& sink, const Where& where)
      : state_(state), variables_(variables), sink_(sink), where_(where) {
    // The given string is the bottom level and is not popped, so level() has an element to return
    // throughout the run.
    levels_.push_back({music, 0});
  }

  void run() {
    for (;;) {
      skipBlanks();
      if (atEnd()) {
        // Running out of a nested text drops back to the text that named it, whose position
        // already stands after the ";". Arguments are read within one level, so a number cannot
        // begin in a variable's text and go on in the outer string.
        if (levels_.size() == 1) return;
        levels_.pop_back();
        continue;
      }
      char c = upper(next());
      sink_.command();
      switch (c) {
        case 'A':
        case 'B':
        case 'C':
        case 'D':
        case 'E':
        case 'F':
        case 'G':
          noteLetter(c);
          break;
        case 'N':
          noteNumber();
          break;
        case 'O':
          state_.octave = static_cast<uint8_t>(requiredNumber(0, 6).value);
          break;
        case '<':
          // At either end of the range the octave stays put without an error, unlike "O" with a
          // number outside 0 to 6.
          if (state_.octave > 0) --state_.octave;
          break;
        case '>':
          if (state_.octave < 6) ++state_.octave;
          break;
        case 'L':
          state_.defaultLength = static_cast<uint8_t>(requiredNumber(1, 64).value);
          break;
        case 'T':
          state_.tempo = static_cast<uint8_t>(requiredNumber(32, 255).value);
          break;
        case 'P': {
          int length = requiredNumber(0, 64).value;
          int dots = readDots();
          // "P0" yields no segment, but its dots are consumed all the same; left unread, they
          // would be taken for commands and refused. The test also keeps a zero length out of the
          // division in noteDurationUnits.
          if (length > 0) rest(length, dots);
          break;
        }
        case 'M':
          modeLetter();
          break;
        case 'X':
          playVariable();
          break;
        default:
          fail(ERROR_ILLEGAL_FUNCTION_CALL);
      }
    }
  }

 private:
  // The text is borrowed, either from the caller or from a stored string variable, so the
  // variables must stay unchanged while a string is being interpreted.
  struct Level {
    std::string_view text;
    size_t pos;
  };

  // Must not return: callers dereference pointers and optionals straight after the check that
  // leads here.
  [[noreturn]] void fail(int error) { raiseError(error, where_); }

  Level& level() { return levels_.back(); }
  bool atEnd() { return level().pos >= level().text.size(); }
  // Like next(), needs atEnd() to be false, since the index is unchecked.
  char peek() { return level().text[level().pos]; }
  char next() { return level().text[level().pos++]; }
  void skipBlanks() {
    while (!atEnd() && isBlank(peek())) ++level().pos;
  }

  // A run of digits (blanks between them skipped), consuming a ";" that ends it; 0 when no
  // digit stands. Four digits at most, or five when they end the string (taken modulo 65536).
  Number digits() {
    Number n;
    int count = 0;
    for (;;) {
      skipBlanks();
      if (atEnd()) break;
      char c = peek();
      if (c == ';') {
        next();
        n.endedBySemicolon = true;
        break;
      }
      if (!isDigit(c)) break;
      next();
      n.value = (n.value * 10 + (c - '0')) % 65536;
      // The fifth digit is accepted only with nothing but blanks after it, not even a ";".
      // "L65540" ends as 6554 * 10 + 0 = 65540, modulo 65536 = 4, and so sets length 4.
      if (++count > MAX_DIGITS) {
        skipBlanks();
        if (!atEnd()) fail(ERROR_ILLEGAL_FUNCTION_CALL);
      }
    }
    return n;
  }

  // The name of a reference, up to and including its ";".
  const MusicVariables::Value& reference() {
    std::string name;
    for (;;) {
      skipBlanks();
      if (atEnd()) fail(ERROR_ILLEGAL_FUNCTION_CALL);
      char c = next();
      if (c == ';') break;
      name += c;
    }
    std::string canonical = MusicVariables::canonicalName(name);
    if (canonical.empty()) fail(ERROR_ILLEGAL_FUNCTION_CALL);
    const MusicVariables::Value* value = variables_.find(canonical);
    if (value == nullptr) fail(ERROR_ILLEGAL_FUNCTION_CALL);
    return *value;
  }

  // A command's number: absent at the end of the string or before a letter; otherwise signs,
  // then a numeric variable's reference or a run of digits.
  std::optional<Number> number() {
    skipBlanks();
    if (atEnd() || isLetter(peek())) return std::nullopt;
    bool negative = false;
    // Signs may pile up and each minus flips the result, so "--5" is 5. A sign with nothing after
    // it is an error, which also keeps the next peek() inside the text.
    while (peek() == '+' || peek() == '-') {
      if (next() == '-') negative = !negative;
      skipBlanks();
      if (atEnd()) fail(ERROR_ILLEGAL_FUNCTION_CALL);
    }
    Number n;
    if (peek() == '=') {
      next();
      const MusicVariables::Value& value = reference();
      const double* x = std::get_if<double>(&value);
      if (x == nullptr) fail(ERROR_TYPE_MISMATCH);
      std::optional<int16_t> rounded = roundHalfEven<int16_t>(*x);
      if (!rounded) fail(ERROR_ILLEGAL_FUNCTION_CALL);
      n.value = *rounded;
      n.endedBySemicolon = true;
    } else {
      n = digits();
    }
    if (negative) n.value = -n.value;
    return n;
  }

  // A missing number and one out of range raise the same error. The bounds given by the callers
  // are what lets them narrow the result to uint8_t without loss.
  Number requiredNumber(int low, int high) {
    std::optional<Number> n = number();
    if (!n || n->value < low || n->value > high) fail(ERROR_ILLEGAL_FUNCTION_CALL);
    return *n;
  }

  // A note's own length: digits only, 0 or none meaning the default length.
  int noteLength() {
    int length = digits().value;
    if (length > 64) fail(ERROR_ILLEGAL_FUNCTION_CALL);
    return length == 0 ? state_.defaultLength : length;
  }

  int readDots() {
    int dots = 0;
    for (;;) {
      skipBlanks();
      if (atEnd() || peek() != '.') return dots;
      next();
      ++dots;
    }
  }

  void noteLetter(char letter) {
    int base = LETTER_SEMITONE[static_cast<size_t>(letter - 'A')];
    int semitone = base;
    skipBlanks();
    if (!atEnd()) {
      char sign = peek();
      if (sign == '#' || sign == '+') {
        // B and E take no sharp, C and F no flat. This also keeps the semitone within 0 to 11, the
        // range of the frequency table.
        if (letter == 'B' || letter == 'E') fail(ERROR_ILLEGAL_FUNCTION_CALL);
        next();
        semitone = base + 1;
      } else if (sign == '-') {
        if (letter == 'C' || letter == 'F') fail(ERROR_ILLEGAL_FUNCTION_CALL);
        next();
        semitone = base - 1;
      }
    }
    int length = noteLength();
    int dots = readDots();
    note(noteFrequencyHz(state_.octave, semitone), length, dots);
  }

  void noteNumber() {
    Number n = requiredNumber(0, 84);
    // Only a ";" separates the note number from a length: "N40;8" is note 40 as an eighth, while
    // "N408" reads as 408 and is refused.
    int length = n.endedBySemicolon ? noteLength() : state_.defaultLength;
    int dots = readDots();
    if (n.value == 0) {
      rest(length, dots);
    } else {
      // Numbers count semitones from 1, the C of octave 0. For 37, 36 / 12 = 3 and 36 % 12 = 0,
      // the C of octave 3.
      note(noteFrequencyHz((n.value - 1) / 12, (n.value - 1) % 12), length, dots);
    }
  }

  void modeLetter() {
    skipBlanks();
    if (atEnd()) fail(ERROR_ILLEGAL_FUNCTION_CALL);
    switch (upper(next())) {
      case 'N':
        state_.articulation = Articulation::NORMAL;
        break;
      case 'L':
        state_.articulation = Articulation::LEGATO;
        break;
      case 'S':
        state_.articulation = Articulation::STACCATO;
        break;
      case 'F':
        state_.mode = MusicMode::FOREGROUND;
        break;
      case 'B':
        state_.mode = MusicMode::BACKGROUND;
        break;
      default:
        fail(ERROR_ILLEGAL_FUNCTION_CALL);
    }
  }

  void playVariable() {
    const MusicVariables::Value& value = reference();
    const std::string* text = std::get_if<std::string>(&value);
    if (text == nullptr) fail(ERROR_TYPE_MISMATCH);
    // The given string counts as one level, so six may be open at once. A text that has been read
    // to its end still counts until run() pops it, so a variable that plays itself ends in this
    // error even when the "X" is its last command.
    if (levels_.size() > MAX_NESTING) fail(ERROR_OUT_OF_MEMORY);
    levels_.push_back({*text, 0});
  }

  void rest(int length, int dots) {
    uint32_t units = noteDurationUnits(state_.tempo, length, dots);
    sink_.segment({true, 0, unitsToTicks(units)});
  }

  // Splits the duration into a sounding part and a gap. A quarter note at tempo 120 lasts 200
  // units: normal gives 175 and 25, staccato 150 and 50, legato 200 with no gap. Each part is cut
  // to whole ticks on its own, so the normal pair makes 262 + 37 = 299 ticks, where 200 units in
  // one piece make 300.
  void note(uint16_t frequencyHz, int length, int dots) {
    uint32_t d = noteDurationUnits(state_.tempo, length, dots);
    uint32_t sounding = d;
    uint32_t gap = 0;
    switch (state_.articulation) {
      case Articulation::NORMAL:
        sounding = 7 * d / 8;
        gap = d / 8;
        break;
      case Articulation::STACCATO:
        sounding = 3 * d / 4;
        gap = d / 4;
        break;
      case Articulation::LEGATO:
        break;
    }
    sink_.segment({true, frequencyHz, unitsToTicks(std::max<uint32_t>(1, sounding))});
    // Very short notes have a gap that divides down to zero: 5 units in normal articulation leave
    // 5 / 8 = 0, and no second segment is sent.
    if (gap > 0) sink_.segment({false, 0, unitsToTicks(gap)});
  }

  MusicState& state_;
  const MusicVariables& variables_;
  MusicSink& sink_;
  const Where& where_;
  std::vector<Level> levels_;
};

}  // namespace

std::string MusicVariables::canonicalName(std::string_view name) {
  std::string canonical;
  for (char c : name) {
    if (isBlank(c)) continue;
    // Digits, "_" and "$" count only once a letter has been taken, so "2A" is refused while " a 2"
    // becomes "A2".
    bool ok = isLetter(c) || (!canonical.empty() && (isDigit(c) || c == '_' || c == '$'));
    if (!ok) return {};
    canonical += upper(c);
  }
  return canonical;
}

bool MusicVariables::set(std::string_view name, Value value) {
  std::string canonical = canonicalName(name);
  if (canonical.empty()) return false;
  values_.insert_or_assign(std::move(canonical), std::move(value));
  return true;
}

// Expects the spelling canonicalName() gives; a lower-case name finds nothing. The pointer leads
// into the map and survives the adding of other names.
const MusicVariables::Value* MusicVariables::find(const std::string& canonical) const {
  auto it = values_.find(canonical);
  return it == values_.end() ? nullptr : &it->second;
}

void interpretMusic(std::string_view music, MusicState& state, const MusicVariables& variables,
                    MusicSink& sink, const Where& where) {
  Interpreter(music, state, variables, sink, where).run();
}

uint16_t noteFrequencyHz(int octave, int semitone) {
  uint32_t f = OCTAVE_6_HZ[static_cast<size_t>(semitone)];
  int shift = 6 - octave;
  // Octave 6 is the table itself; going on would shift by -1 below. One octave down, 4435 becomes
  // (4435 + 1) >> 1 = 2218.
  if (shift == 0) return static_cast<uint16_t>(f);
  // The quotient by 2^shift, rounded half up.
  return static_cast<uint16_t>((f + (1u << (shift - 1))) >> shift);
}

// Tempo and length must not be zero. Each dot adds half of the previous addition, rounded down:
// tempo 120 and length 4 give 96000 / 480 = 200, one dot 300, two dots 350. The loop stops once
// the addition reaches zero, so a long run of dots costs nothing and the total stays below twice
// the undotted value.
uint32_t noteDurationUnits(int tempo, int length, int dots) {
  uint32_t addition = 96000u / static_cast<uint32_t>(tempo * length);
  uint32_t total = addition;
  for (int k = 0; k < dots && addition > 0; ++k) {
    addition /= 2;
    total += addition;
  }
  return total;
}

uint16_t unitsToTicks(uint32_t units) {
  // The product is formed in 64 bits so that large counts reach the cap instead of wrapping round.
  // The cap is met from 43690 units on.
  return static_cast<uint16_t>(std::min<uint64_t>(65535, uint64_t{units} * 3 / 2));
}

}  // namespace zept::console
