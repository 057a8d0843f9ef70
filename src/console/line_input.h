// Prompted, edited line input: the prompt with "? ", one line of up to 255 characters edited
// with the console's editing keys (overwrite and insert mode, a cursor while it waits), and
// the answer taken from the line by the quote and comma rules; a malformed answer asks again
// with "Redo from start". Ctrl+C or Ctrl+Break abandons the input through the "*Break*" path.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "console/console.h"

namespace zept::console {

class Console;

inline constexpr size_t LINE_INPUT_MAX_LENGTH = 255;
// Keys typed ahead are taken in batches of at most this many.
inline constexpr size_t LINE_INPUT_BATCH = 16;

// The answer taken from an entered line; redo when anything but the end of the line follows
// it (a comma, or text after a closing quote).
struct LineAnswer {
  std::string answer;
  bool redo = false;
};
LineAnswer takeAnswer(std::string_view line);

class LineInput {
 public:
  explicit LineInput(Console& console);
  std::string readLine(std::string_view prompt, const Where& where);

 private:
  Console& console_;
  // Redirected input: the last line ended with a carriage return, and a line feed right after
  // it belongs to the same line end.
  bool skipLineFeed_ = false;
};

}  // namespace zept::console
