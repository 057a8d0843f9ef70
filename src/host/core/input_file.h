// Reading a whole input file (a script, a recording) once, whatever it is: a regular file, a
// FIFO, a pipe or a terminal named as a file. Inputs are bounded: one larger than
// MAX_INPUT_FILE_BYTES is refused rather than read without end (/dev/zero).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zept::host {

inline constexpr size_t MAX_INPUT_FILE_BYTES = size_t{16} << 20;  // 16 MiB

// Reads the file at path into contents. On failure returns "PATH: cannot read the WHAT: reason"
// (what: "script", "recording"), or "PATH: the WHAT is larger than 16 MiB"; "" on success.
std::string readInputFile(const std::string& path, std::string_view what, std::string& contents);

// Reads the file and parses it with parse(contents, path); a file that cannot be read gives a
// Parsed whose error says why. Parsed: a parse result with an `error` string.
template <typename Parsed, typename Parse>
Parsed loadInputFile(const std::string& path, std::string_view what, Parse parse) {
  std::string contents;
  if (std::string error = readInputFile(path, what, contents); !error.empty()) {
    Parsed parsed;
    parsed.error = std::move(error);
    return parsed;
  }
  return parse(contents, path);
}

// A piece of outside input as an error message may show it: in single quotes, control bytes
// and bytes above 126 as \xHH (\n, \t and \r as such), cut after maxCharacters
// with "..." when longer, so that a message stays one short, safe line.
std::string quoted(std::string_view text, size_t maxCharacters = 80);

}  // namespace zept::host
