// The error report's address of call sites in this file, one a line. The browser build's
// Where is made of the compiler's file and line builtins where the native one is
// std::source_location: both builds must print the same bytes (the page's tests compare them).
#include <cstdio>
#include <string>

#include "console/errors.h"

namespace {

std::string here(zept::console::Where where = zept::console::Where::current()) {
  return zept::console::errorLocation(where);
}

}  // namespace

int main() {
  std::printf("%s\n", here().c_str());
  std::printf("%s\n", here().c_str());
  std::printf("%s\n", zept::console::errorLocation(zept::console::Where::current()).c_str());
  return 0;
}
