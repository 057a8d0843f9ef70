// While a QuietStandardError lives, standard error goes nowhere. Some of SDL's video and
// audio back ends write their own complaints there when they find no display or no sound
// card; the host reports the outcome in one line of its own instead.
#pragma once

namespace zept::host::sdl {

class QuietStandardError {
 public:
  QuietStandardError();
  ~QuietStandardError();
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
  int saved_ = -1;
};

}  // namespace zept::host::sdl
