// The console's operations: everything the game may ask of the machine it runs on.
// This is the only console header the game includes.
//
// All operations run on the game's thread. An operation that meets a bad argument or an
// exhausted resource raises a run-time error: the error report is written and the program
// ends; nothing comes back to the caller. Operations that can fail take the caller's source
// location as a defaulted last argument, so the report can name the failing point.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <version>
#if defined(__cpp_lib_source_location)
#include <source_location>
#endif

#include "console/number_model.h"

namespace zept::console {

// A routine of the game without arguments or result: a key-trap handler, a subroutine.
using Routine = void (*)();

// Working precision: sums and products are formed in it before a value is stored as a single
// (number_model.h: the rounding rules, and the checks that the build keeps to them).
using Working = double;

// Where an operation was called from; filled in by the default argument.
#if defined(__cpp_lib_source_location)
using Where = std::source_location;
#else
// A standard library without source_location (libc++ 14, the WebAssembly build's): the same
// two facts from the compiler's builtins, which as default arguments name the caller as well.
class Where {
 public:
  static constexpr Where current(const char* file = __builtin_FILE(),
                                 uint_least32_t line = __builtin_LINE()) {
    return Where(file, line);
  }
  constexpr Where() = default;
  constexpr const char* file_name() const { return file_; }
  constexpr uint_least32_t line() const { return line_; }

 private:
  constexpr Where(const char* file, uint_least32_t line) : file_(file), line_(line) {}
  const char* file_ = "";
  uint_least32_t line_ = 0;
};
#endif

enum ScreenMode : int16_t { TEXT_MODE = 0, GRAPHICS_MODE_13 = 13 };

enum class Comparison { LESS, EQUAL, GREATER };

// --- Display and text ---------------------------------------------------------------------
// Switch to the given mode; does nothing at all when the mode is already active.
void setScreenMode(int16_t mode, Where where = Where::current());
// Clear the display; the text cursor goes to row 1, column 1.
void clearScreen();
// Colour of text printed from now on (text mode 0..31, 16..31 blinking; graphics 0..255).
void setTextColor(int16_t color, Where where = Where::current());
// Move the text cursor: row 1..25, column 1..columns.
void locateCursor(int16_t row, int16_t column, Where where = Where::current());
// Print at the text cursor, then start a new line if endLine is set.
void printText(std::string_view text, bool endLine);
// Print a number in the console's number format, with its sign place and a trailing blank.
void printNumber(float value, bool endLine);

// --- Drawing (graphics mode only) ---------------------------------------------------------
// Set one pixel in the given colour; the point becomes the graphics cursor.
void plotPixel(float x, float y, int16_t color, Where where = Where::current());
// Draw a circle outline (color -1: the text colour).
void drawCircle(float x, float y, float radius, int16_t color, Where where = Where::current());
// Draw pen moves in the path notation from the graphics cursor.
void drawPath(std::string_view path, Where where = Where::current());

// --- Sound --------------------------------------------------------------------------------
// Queue the notes of a music string; in foreground mode wait while the queue is busy.
void playMusic(std::string_view music, Where where = Where::current());
// Queue one tone of frequencyHz (0: silence) for durationClockTicks clock ticks (22 units
// each); a duration of 0 stops all sound at once.
void playTone(int16_t frequencyHz, float durationClockTicks, Where where = Where::current());
// Music variables for references in music strings: "X" followed by a variable's name and ";"
// plays the commands of a string variable, "=" followed by a name and ";" stands for a number
// variable's value rounded to an integer. A name is a letter followed by letters, digits, "_"
// or "$", without regard to case ("XTUNE;", "o=oct;"). An invalid name: "Illegal function call".
void setMusicVariable(std::string_view name, std::string value, Where where = Where::current());
void setMusicVariable(std::string_view name, double value, Where where = Where::current());

// --- Clock and random numbers -------------------------------------------------------------
float secondsSinceMidnight();
void reseedRandom(double x);
float nextRandom();
Working floor(Working x);
int16_t roundToInt16(Working x, Where where = Where::current());
Comparison compareNumbers(Working a, Working b);

// --- Keyboard, key traps and return records -----------------------------------------------
// Take one key if any: "" when none waits, one character, or a zero character and a scan code.
std::string readKey();
// Make trap n catch its key (0: all traps).
void enableKeyTrap(int16_t n, Where where = Where::current());
// Bind the handler of trap n (1..31).
void setKeyTrapHandler(int16_t n, Routine handler, Where where = Where::current());
namespace detail {
// What a poll point tests, kept by the running console's machine, so that a poll with nothing
// to do costs its machine time and one test, without a call.
struct PollGate {
  // Why a poll point has something to do, as bits of attention.
  static constexpr uint8_t DUE = 1;     // a host deadline passed, or a key was caught
  static constexpr uint8_t QUEUED = 2;  // a handler waits in the dispatch queue

  uint64_t nowNs = 0;        // machine time
  uint64_t nextEventNs = 0;  // when the machine next has something to do (a retrace, the host)
  uint64_t pollCostNs = 0;   // what a poll costs
  uint8_t attention = DUE;
};
extern PollGate* pollGate;
// The rest of a poll that has something to do.
void pollEventsDue(Where where);
}  // namespace detail

// Collect caught keys and run at most one due handler.
inline void pollEvents(Where where = Where::current()) {
  detail::PollGate& gate = *detail::pollGate;
  gate.nowNs += gate.pollCostNs;
  if (gate.attention != 0 || gate.nowNs >= gate.nextEventNs) detail::pollEventsDue(where);
}
// Continue in the routine, leaving a call record.
void callSubroutine(Routine routine, Where where = Where::current());
// Continue after the newest record of the current activation. Every handler and every routine
// entered with callSubroutine ends with it.
void returnFromSubroutine(Where where = Where::current());

// --- Line input ---------------------------------------------------------------------------
// Show the prompt with "? ", let the user edit one line and return the answer taken from it.
std::string readLine(std::string_view prompt, Where where = Where::current());

// --- Program end --------------------------------------------------------------------------
// End the program: the end sequence runs and the process exits with status 0.
[[noreturn]] void endProgram();
// Abandon all the work that is running and continue at target, in the main sequence. Every
// record of the abandoned work (dispatch records of handlers, call records of callSubroutine)
// is released, and every trap whose handler was abandoned is live again, with a press it held
// queued; nothing of the abandoned work resumes.
[[noreturn]] void continueAt(Routine target);

}  // namespace zept::console
