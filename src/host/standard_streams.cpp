/*
 * Tells console from redirection with fstat, and wraps raw read and write calls so that input is
 * fetched in blocks but handed out byte by byte. StandardStreams settles redirection once, in its
 * constructor; readInputByte() refills buffer_ when bufferPos_ has reached its end. Printer owns a
 * stdio file, which it closes when another replaces it or when it is destroyed.
 */
#include "host/standard_streams.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zept::host {
namespace {

constexpr size_t kInputBufferBytes = 4096;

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

StandardStreams::StandardStreams(int inputFd, int outputFd)
    : inputFd_(inputFd),
      outputFd_(outputFd),
      inputRedirected_(inputIsRedirected(inputFd)),
      outputRedirected_(outputIsRedirected(outputFd)) {}

int StandardStreams::readInputByte() {
  if (bufferPos_ == buffer_.size()) {
    // The end sticks: once seen, the descriptor is not read again.
    if (inputEnded_) return -1;
    buffer_.resize(kInputBufferBytes);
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
    // A read may bring less than was asked: after 5 bytes the size is 5, so the sixth call refills
    // instead of returning leftover zeros.
    buffer_.resize(static_cast<size_t>(got));
    bufferPos_ = 0;
  }
  return buffer_[bufferPos_++];
}

void StandardStreams::writeOutput(std::string_view text) {
  while (!text.empty()) {
    ssize_t put = ::write(outputFd_, text.data(), text.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      return;  // the reader is gone or the device failed: nothing more can be written
    }
    text.remove_prefix(static_cast<size_t>(put));
  }
}

Printer::~Printer() {
  if (file_) std::fclose(file_);
}

bool Printer::open(const std::string& path, std::string& error) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    error = "cannot create printer file " + path + ": " + std::strerror(errno);
    return false;
  }
  // Closed only once the new file is open, so a failed open keeps the old one.
  if (file_) std::fclose(file_);
  file_ = file;
  return true;
}

void Printer::write(std::string_view text) {
  if (!file_) return;
  std::fwrite(text.data(), 1, text.size(), file_);
  std::fflush(file_);
}

}  // namespace zept::host
