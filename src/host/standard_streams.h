// The process's character streams as the console sees them: whether standard input and output
// are the console or redirected, redirected input byte by byte, plain output, and the printer
// file that printer echo writes to. Both hosts use it.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace zept::host {

// Standard input counts as redirected when it is a pipe, a FIFO, a socket or a regular file;
// a terminal, /dev/null (any character device) or a closed descriptor is the console.
bool inputIsRedirected(int fd);
// Standard output counts as redirected when it is a pipe, a FIFO or a regular file.
bool outputIsRedirected(int fd);

class StandardStreams {
 public:
  // Looks at the descriptors once; what they are does not change during a run.
  explicit StandardStreams(int inputFd = 0, int outputFd = 1);

  bool inputIsConsole() const { return !inputRedirected_; }
  bool outputIsConsole() const { return !outputRedirected_; }

  // Next byte of standard input, or -1 at its end (or on a read error). Blocks until a byte
  // arrives.
  int readInputByte();
  // Bytes of standard input already read ahead: readInputByte() returns one without waiting.
  bool inputBuffered() const { return bufferPos_ < buffer_.size(); }
  // Writes all of text to standard output at once. A reader that went away loses the text.
  void writeOutput(std::string_view text);

 private:
  int inputFd_, outputFd_;
  bool inputRedirected_, outputRedirected_;
  std::vector<unsigned char> buffer_;
  size_t bufferPos_ = 0;
  bool inputEnded_ = false;
};

// Where printer echo goes: a file opened at start, or nowhere.
class Printer {
 public:
  Printer() = default;
  ~Printer();
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;

  // Creates (truncates) the file. Returns false with a reason when it cannot.
  bool open(const std::string& path, std::string& error);
  // Appends text to the file and flushes it, so nothing is lost if the run is cut short;
  // discards it when no file is open.
  void write(std::string_view text);

 private:
  std::FILE* file_ = nullptr;
};

}  // namespace zept::host
