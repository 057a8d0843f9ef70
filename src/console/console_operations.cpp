// The operations of console.h, each forwarded to the service of the running console.
#include "console/console.h"

#include "console/console_system.h"
#include "console/errors.h"

namespace zept::console {

// The free operations pass where on unchanged. Its default was filled in at the game's own call,
// so an error report names that line; leaving it out here would name this file instead. Each call
// goes through activeConsole(), which dereferences a pointer that is null until a Console is
// constructed, so a console must exist first.
void setScreenMode(int16_t mode, Where where) {
  activeConsole().display.setScreenMode(mode, where);
}
void clearScreen() {
  activeConsole().display.clearScreen();
}
void setTextColor(int16_t color, Where where) {
  activeConsole().display.setTextColor(color, where);
}
void locateCursor(int16_t row, int16_t column, Where where) {
  activeConsole().display.locateCursor(row, column, where);
}
void printText(std::string_view text, bool endLine) {
  activeConsole().display.printText(text, endLine);
}
void printNumber(float value, bool endLine) {
  activeConsole().display.printNumber(value, endLine);
}

void plotPixel(float x, float y, int16_t color, Where where) {
  activeConsole().drawing.plotPixel(x, y, color, where);
}
void drawCircle(float x, float y, float radius, int16_t color, Where where) {
  activeConsole().drawing.drawCircle(x, y, radius, color, where);
}
void drawPath(std::string_view path, Where where) {
  activeConsole().drawing.drawPath(path, where);
}

void playMusic(std::string_view music, Where where) {
  activeConsole().sound.playMusic(music, where);
}
void playTone(int16_t frequencyHz, float durationClockTicks, Where where) {
  activeConsole().sound.playTone(frequencyHz, durationClockTicks, where);
}

float secondsSinceMidnight() {
  return activeConsole().clockRandom.secondsSinceMidnight();
}
void reseedRandom(double x) {
  activeConsole().clockRandom.reseedRandom(x);
}
float nextRandom() {
  return activeConsole().clockRandom.nextRandom();
}

std::string readKey() {
  return activeConsole().keyboard.readKey();
}
void enableKeyTrap(int16_t n, Where where) {
  activeConsole().keyboard.enableKeyTrap(n, where);
}
void setKeyTrapHandler(int16_t n, Routine handler, Where where) {
  activeConsole().keyboard.setKeyTrapHandler(n, handler, where);
}
// Slow half of the inline pollEvents, which has already added the poll's cost to the machine time,
// so that cost must not be added again here.
void detail::pollEventsDue(Where where) {
  // The console:: qualification is needed: inside a function of namespace detail, the plain name
  // finds the pointer detail::activeConsole, which cannot be called.
  Console& console = console::activeConsole();
  console.machine.catchUp();
  console.keyboard.pollCharged(where);
}
void callSubroutine(Routine routine, Where where) {
  activeConsole().keyboard.callSubroutine(routine, where);
}
void returnFromSubroutine(Where where) {
  activeConsole().keyboard.returnFromSubroutine(where);
}

std::string readLine(std::string_view prompt, Where where) {
  return activeConsole().lineInput.readLine(prompt, where);
}

// Ends by exception, so the game's stack unwinds to Console::run, which runs the end sequence and
// returns 0.
void endProgram() {
  throw ProgramEndRequest{};
}

// Records are released before the throw, since nothing after it would run. Console::run catches
// the request and calls target from its loop, so repeated jumps do not deepen the stack.
void continueAt(Routine target) {
  activeConsole().keyboard.abandonRunningWork();
  throw ContinueAtRequest{target};
}

}  // namespace zept::console
