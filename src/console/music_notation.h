// The music notation: reading a music string, carrying out its commands in order (settings
// change the MusicState, notes, rests and pauses become sound segments handed to a sink), and
// the arithmetic of frequencies and durations behind it.
//
// References to variables: "X" followed by a variable's name and ";" plays the commands of a
// string variable, then reading resumes after the ";" (five nested levels at most below the
// string given); "=" followed by a name and ";" stands for a number variable's value rounded to
// an integer (halves to even), wherever a command takes a number. A name is a letter followed by
// letters, digits, "_" or "$", blanks and tabs within it are skipped, and letters match without
// regard to case: "XTUNE;" and "o=oct;" refer to the variables TUNE and OCT.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>

#include "console/console.h"
#include "console/sound_queue.h"

namespace zept::console {

enum class Articulation : uint8_t { NORMAL, LEGATO, STACCATO };
enum class MusicMode : uint8_t { FOREGROUND, BACKGROUND };

// The notation's settings: one for the whole program, changed only by music strings.
struct MusicState {
  uint8_t tempo = 120;        // 32..255 quarter notes per minute
  uint8_t octave = 4;         // 0..6
  uint8_t defaultLength = 4;  // 1..64: 1/n of a whole note
  Articulation articulation = Articulation::NORMAL;
  MusicMode mode = MusicMode::FOREGROUND;
};

// The variables a music string may refer to.
class MusicVariables {
 public:
  using Value = std::variant<std::string, double>;

  // A valid name, upper-cased without blanks; empty when the name is not valid.
  static std::string canonicalName(std::string_view name);

  // Set a variable; false when the name is not valid.
  bool set(std::string_view name, Value value);
  // The variable of a canonical name, or nullptr.
  const Value* find(const std::string& canonical) const;

 private:
  std::map<std::string, Value, std::less<>> values_;
};

// Where the commands' work goes.
class MusicSink {
 public:
  virtual ~MusicSink() = default;
  // One command is about to be carried out.
  virtual void command() = 0;
  // Append one segment (waiting for room if need be).
  virtual void segment(const SoundSegment& segment) = 0;
};

// Carry out the commands of a music string. A fault raises its run-time error where it is
// found; what was done before it stays done.
void interpretMusic(std::string_view music, MusicState& state, const MusicVariables& variables,
                    MusicSink& sink, const Where& where);

// The frequency of a note: octave 0..6, semitone 0..11 counted from C.
uint16_t noteFrequencyHz(int octave, int semitone);
// The duration of a note, rest or pause of length 1/length at tempo, with dots, in units of
// nominally 1/400 s.
uint32_t noteDurationUnits(int tempo, int length, int dots);
// Sound ticks of a segment of that many units: floor(1.5 u), capped at 65535.
uint16_t unitsToTicks(uint32_t units);

}  // namespace zept::console
