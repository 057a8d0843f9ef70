/*
 * Reads a whole input into memory in pieces of up to 64 KiB, and turns outside text into printable
 * text for messages. Size is counted from the bytes that arrive, since a pipe or device has no
 * length to ask for beforehand.
 */
#include "host/core/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace zept::host {

std::string readInputFile(const std::string& path, std::string_view what, std::string& contents) {
  const std::string cannot = path + ": cannot read the " + std::string(what) + ": ";
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return cannot + std::strerror(errno);
  struct stat st {};
  // Opening a folder read-only succeeds, so it has to be caught here.
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return cannot + std::strerror(EISDIR);
  }
  contents.clear();
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      // Kept before close, which may change errno.
      const int error = errno;
      ::close(fd);
      return cannot + std::strerror(error);
    }
    if (got == 0) break;
    // Tested before appending, so contents never exceeds the limit; exactly 16 MiB still passes.
    if (contents.size() + static_cast<size_t>(got) > MAX_INPUT_FILE_BYTES) {
      ::close(fd);
      contents.clear();
      return path + ": the " + std::string(what) + " is larger than " +
             std::to_string(MAX_INPUT_FILE_BYTES >> 20) + " MiB, the most that is read";
    }
    contents.append(buffer, static_cast<size_t>(got));
  }
  ::close(fd);
  return {};
}

std::string quoted(std::string_view text, size_t maxCharacters) {
  std::string out = "'";
  size_t shown = 0;
  // Unsigned, so byte 0xE9 prints as \xE9; a negative char would widen to \xFFFFFFE9.
  for (unsigned char c : text) {
    // Counts input bytes, not the characters written: an escape counts as one.
    if (shown == maxCharacters) {
      out += "...";
      break;
    }
    ++shown;
    switch (c) {
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (c < 32 || c > 126) {
          char hex[8];
          std::snprintf(hex, sizeof hex, "\\x%02X", c);
          out += hex;
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  out += "'";
  return out;
}

}  // namespace zept::host
