// Program end: the end sequence, the error report, the "*Break*" path and the key pause.
#pragma once

#include <string_view>

#include "console/errors.h"

namespace zept::console {

class Console;

inline constexpr std::string_view MODULE_NAME = "ZEPTV2  ";

class ProgramEnd {
 public:
  explicit ProgramEnd(Console& console);

  // The end sequence has begun: no key-trap handler runs any more.
  bool ending() const { return ending_; }

  // The end sequence; the key pause only when asked for and both streams are the console.
  void endSequence(bool keyPause);
  // Write the report of a raised error, then the end sequence with the key pause.
  void errorReport(const RuntimeError& error);
  // Discard waiting keys, write "*Break*", then the end sequence with the key pause.
  void breakPath();

  // Plain characters to the standard output: the display's text cursor when that is the
  // console, otherwise the process's redirected output.
  void writeStandardOutput(std::string_view text);

 private:
  void keyPause();

  Console& console_;
  bool ending_ = false;
};

}  // namespace zept::console
