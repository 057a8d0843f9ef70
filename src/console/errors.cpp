/*
 * Supplies the words and the place of an error report, and starts an error's way out by throwing.
 * raiseError packs only the number and location; the text is looked up separately, so a number
 * without a table entry can be thrown too.
 */
#include "console/errors.h"

#include <array>
#include <cstdio>
#include <utility>

namespace zept::console {
namespace {

constexpr std::array<std::pair<int, std::string_view>, 7> ERROR_MESSAGES{{
    {ERROR_RETURN_WITHOUT_GOSUB, "RETURN without GOSUB"},
    {ERROR_ILLEGAL_FUNCTION_CALL, "Illegal function call"},
    {ERROR_OVERFLOW, "Overflow"},
    {ERROR_OUT_OF_MEMORY, "Out of memory"},
    {ERROR_TYPE_MISMATCH, "Type mismatch"},
    {ERROR_INPUT_PAST_END, "Input past end of file"},
    {ERROR_OUT_OF_STACK_SPACE, "Out of stack space"},
}};

}  // namespace

std::string_view errorMessage(int number) {
  for (const auto& [n, text] : ERROR_MESSAGES) {
    if (n == number) return text;
  }
  return "Unprintable error";
}

std::string errorLocation(const Where& where) {
  std::string_view file = where.file_name();
  if (auto slash = file.find_last_of('/'); slash != std::string_view::npos) {
    // Dropping the directories keeps the code independent of where the source tree lies.
    file.remove_prefix(slash + 1);
  }
  uint32_t hash = 2166136261u;  // FNV-1a of the file's base name, folded to 16 bits
  for (char c : file) hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
  unsigned segment = (hash ^ (hash >> 16)) & 0xFFFF;
  unsigned offset = where.line() & 0xFFFF;
  char text[10];
  std::snprintf(text, sizeof text, "%04X:%04X", segment, offset);
  return text;
}

void raiseError(int number, const Where& where) {
  throw RuntimeError{number, where};
}

}  // namespace zept::console
