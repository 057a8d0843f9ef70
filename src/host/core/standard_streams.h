// The process's character streams as the console sees them: whether standard input and output
// are the console or redirected, redirected input byte by byte, plain output, and the printer
// file that printer echo writes to. The host core uses them for every front end.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zept::host {

// Standard input counts as redirected when it is a pipe, a FIFO, a socket or a regular file;
// a terminal, /dev/null (any character device) or a closed descriptor is the console.
bool inputIsRedirected(int fd);
// Standard output counts as redirected when it is a pipe, a FIFO or a regular file.
bool outputIsRedirected(int fd);
// The file at path is this process's standard input (/dev/stdin, or the very file or pipe
// redirected to it): a script read from there has used it up.
bool isStandardInput(const std::string& path);

// The standard streams as the console sees them.
class ConsoleStreams {
 public:
  virtual ~ConsoleStreams() = default;
  virtual bool inputIsConsole() const = 0;
  virtual bool outputIsConsole() const = 0;
  // Next byte of redirected standard input, or -1 at its end (or on a read error). While no
  // byte has come, keepWaiting is called about every INPUT_IDLE_MS of wall time; when it
  // returns false the wait is given up and -1 returned.
  virtual int readInputByte(const std::function<bool()>& keepWaiting) = 0;
  // Writes all of text to redirected standard output. False with the reason when it could
  // not be written whole.
  virtual bool writeOutput(std::string_view text, std::string& error) = 0;
  // The printer device: printer echo's characters. Without a printer they are discarded.
  virtual bool openPrinter(const std::string& path, std::string& error) = 0;
  virtual bool writePrinter(std::string_view text, std::string& error) = 0;
  virtual bool closePrinter(std::string& error) = 0;
};

// Where printer echo goes: a file opened at start, or nowhere.
class Printer {
 public:
  Printer() = default;
  ~Printer();
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;

  // Creates the file, or replaces the one there with an empty one, at once (the host opens it
  // last, once every other output could be created). Returns false with a reason, and the file
  // that was there as it was, when it cannot.
  bool open(const std::string& path, std::string& error);
  // Appends text to the file and flushes it, so nothing is lost if the run is cut short;
  // discards it when no file is open. False with the reason when the text was lost.
  bool write(std::string_view text, std::string& error);
  // Closes the file; false with the reason when that failed.
  bool close(std::string& error);

 private:
  std::FILE* file_ = nullptr;
  std::string path_;
};

class StandardStreams final : public ConsoleStreams {
 public:
  // Looks at the descriptors once; what they are does not change during a run.
  explicit StandardStreams(int inputFd = 0, int outputFd = 1);

  bool inputIsConsole() const override { return !inputRedirected_; }
  bool outputIsConsole() const override { return !outputRedirected_; }
  int readInputByte(const std::function<bool()>& keepWaiting) override;
  bool writeOutput(std::string_view text, std::string& error) override;
  bool openPrinter(const std::string& path, std::string& error) override {
    return printer_.open(path, error);
  }
  bool writePrinter(std::string_view text, std::string& error) override {
    return printer_.write(text, error);
  }
  bool closePrinter(std::string& error) override { return printer_.close(error); }

 private:
  int inputFd_, outputFd_;
  bool inputRedirected_, outputRedirected_;
  Printer printer_;
  std::vector<unsigned char> buffer_;
  size_t bufferPos_ = 0;
  bool inputEnded_ = false;
};

}  // namespace zept::host
