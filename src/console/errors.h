// Run-time errors and the other ways in which control leaves the game for good. Each is a
// small exception type that the console's driver catches; none derives from std::exception.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"

namespace zept::console {

enum ErrorNumber : int {
  ERROR_RETURN_WITHOUT_GOSUB = 3,
  ERROR_ILLEGAL_FUNCTION_CALL = 5,
  ERROR_OVERFLOW = 6,
  ERROR_OUT_OF_MEMORY = 7,
  ERROR_TYPE_MISMATCH = 13,
  ERROR_INPUT_PAST_END = 62,
  ERROR_UNPRINTABLE = 255,
  // "Out of stack space" has no number of its own.
  ERROR_OUT_OF_STACK_SPACE = -1,
};

// The message of an error number; "Unprintable error" for a number without one.
std::string_view errorMessage(int number);

// The failing point as the report writes it: two groups of four hex digits, "SSSS:OOOO"
// (a 16-bit code of the source file's name, and the line).
std::string errorLocation(const Where& where);

// Thrown by an operation that meets a bad argument or an exhausted resource.
struct RuntimeError {
  int number;
  Where where;
};

// Thrown by endProgram (and by the end of redirected input, or a host's request to stop).
struct ProgramEndRequest {};

// Thrown by Ctrl+C or Ctrl+Break in the line input: the "*Break*" path.
struct BreakRequest {};

// Thrown by continueAt: the driver continues at the target.
struct ContinueAtRequest {
  Routine target;
};

[[noreturn]] void raiseError(int number, const Where& where);

}  // namespace zept::console
