/*
 * Tells whether the standard streams are redirected and moves bytes between them, the printer file
 * and the console. Redirected input is read in blocks and handed out singly, with the unread
 * position kept between calls; output goes straight to its descriptor without a buffer. The
 * printer file is put in place empty when opened, then filled and flushed write by write until it
 * is closed.
 */
#include "host/core/standard_streams.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/core/front_end.h"
#include "host/core/output_files.h"

namespace zept::host {
namespace {

constexpr size_t INPUT_BUFFER_BYTES = 4096;

}  // namespace

bool inputIsRedirected(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return false;
  return S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) || S_ISREG(st.st_mode);
}

bool outputIsRedirected(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return false;
  return S_ISFIFO(st.st_mode) || S_ISREG(st.st_mode);
}

bool isStandardInput(const std::string& path) {
  struct stat file {
  }, input{};
  if (path.empty() || stat(path.c_str(), &file) != 0 || fstat(STDIN_FILENO, &input) != 0) {
    return false;
  }
  return file.st_dev == input.st_dev && file.st_ino == input.st_ino;
}

StandardStreams::StandardStreams(int inputFd, int outputFd)
    : inputFd_(inputFd),
      outputFd_(outputFd),
      inputRedirected_(inputIsRedirected(inputFd)),
      outputRedirected_(outputIsRedirected(outputFd)) {}

int StandardStreams::readInputByte(const std::function<bool()>& keepWaiting) {
  if (bufferPos_ == buffer_.size()) {
    if (inputEnded_) return -1;
    // Waiting in poll rather than in read keeps the front end alive and lets a stop signal
    // end the wait, however long the writer at the other end takes.
    for (;;) {
      pollfd fd{inputFd_, POLLIN, 0};
      const int ready = ::poll(&fd, 1, INPUT_IDLE_MS);
      // A hang-up also counts as ready, and the read below then reports the end.
      if (ready > 0) break;
      if (ready < 0 && errno != EINTR) break;  // let read report it
      // Giving up leaves inputEnded_ unset, so a later call waits again, unlike after an end or a
      // read error.
      if (!keepWaiting()) return -1;
    }
    buffer_.resize(INPUT_BUFFER_BYTES);
    ssize_t got;
    do {
      got = ::read(inputFd_, buffer_.data(), buffer_.size());
    } while (got < 0 && errno == EINTR);
    if (got <= 0) {
      buffer_.clear();
      bufferPos_ = 0;
      inputEnded_ = true;
      return -1;
    }
    buffer_.resize(static_cast<size_t>(got));
    bufferPos_ = 0;
  }
  // The buffer holds unsigned char, so byte 255 comes back as 255 and cannot be mistaken for -1.
  return buffer_[bufferPos_++];
}

bool StandardStreams::writeOutput(std::string_view text, std::string& error) {
  while (!text.empty()) {
    ssize_t put = ::write(outputFd_, text.data(), text.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      error = std::string("standard output: ") + std::strerror(errno);
      return false;
    }
    // A write may take only part of the text, so the rest goes round again.
    text.remove_prefix(static_cast<size_t>(put));
  }
  return true;
}

Printer::~Printer() {
  if (file_) std::fclose(file_);
}

bool Printer::open(const std::string& path, std::string& error) {
  // Made beside its place and put there at once, empty: it fills as the game prints.
  OutputFile output;
  std::string reason;
  std::FILE* file = nullptr;
  if (output.create(path, reason)) {
    // Opened before the rename: the stream stays with the file itself, so later writes reach it
    // under its final name.
    file = std::fopen(output.writePath().c_str(), "wb");
    if (!file) {
      reason = std::strerror(errno);
    } else if (!output.commit(reason)) {
      std::fclose(file);
      file = nullptr;
    }
  }
  if (!file) {
    error = "cannot create printer file " + path + ": " + reason;
    return false;
  }
  // The earlier printer file is closed only now, so a failed open leaves it in use.
  if (file_) std::fclose(file_);
  file_ = file;
  path_ = path;
  return true;
}

bool Printer::write(std::string_view text, std::string& error) {
  if (!file_) return true;
  if (std::fwrite(text.data(), 1, text.size(), file_) != text.size() || std::fflush(file_) != 0) {
    error = "printer file " + path_ + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool Printer::close(std::string& error) {
  if (!file_) return true;
  // Read before fclose, which ends the stream's life; it catches an earlier failed write even when
  // closing succeeds.
  const bool failed = std::ferror(file_) != 0;
  const int closed = std::fclose(file_);
  file_ = nullptr;
  if (failed || closed != 0) {
    error = "printer file " + path_ + " could not be written whole";
    return false;
  }
  return true;
}

}  // namespace zept::host
