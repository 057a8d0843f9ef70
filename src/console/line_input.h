// Prompted, edited line input.
#pragma once

#include <string>
#include <string_view>

#include "console/console.h"

namespace zept::console {

class Console;

class LineInput {
 public:
  explicit LineInput(Console& console);
  std::string readLine(std::string_view prompt, const Where& where);

 private:
  Console& console_;
};

}  // namespace zept::console
