/*
 * Streams 16-bit mono samples into a WAV file whose sizes are unknown until the end. Opening
 * writes a header for zero samples to a path supplied by the output file object, writing appends
 * little-endian chunks and counts them, and closing rewrites the header from that count before
 * committing the file. The first error is kept in shared state: it stops later writes and makes
 * closing discard the output instead of committing it.
 */
#include "host/sound/wav_writer.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace zept::host {
namespace {

constexpr size_t HEADER_BYTES = 44;
// The RIFF size field counts everything after its own first 8 bytes, so 36 header bytes share the
// 32-bit range with the data: 4294967295 - 36 = 4294967259 bytes, or 2147483629 whole samples.
constexpr uint64_t MAX_DATA_BYTES = 0xFFFFFFFFull - (HEADER_BYTES - 8);
static_assert(WavWriter::FORMAT_MAX_SAMPLES == MAX_DATA_BYTES / 2);

void put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
  put16(p, v & 0xFFFF);
  put16(p + 2, v >> 16);
}

std::array<uint8_t, HEADER_BYTES> header(uint32_t sampleRateHz, uint64_t samples) {
  uint64_t dataBytes = std::min<uint64_t>(samples * 2, MAX_DATA_BYTES);
  std::array<uint8_t, HEADER_BYTES> h{};
  std::memcpy(&h[0], "RIFF", 4);
  put32(&h[4], static_cast<uint32_t>(dataBytes + HEADER_BYTES - 8));
  std::memcpy(&h[8], "WAVEfmt ", 8);
  put32(&h[16], 16);                // format chunk size
  put16(&h[20], 1);                 // PCM
  put16(&h[22], 1);                 // mono
  put32(&h[24], sampleRateHz);      // samples per second
  put32(&h[28], sampleRateHz * 2);  // bytes per second
  put16(&h[32], 2);                 // bytes per sample frame
  put16(&h[34], 16);                // bits per sample
  std::memcpy(&h[36], "data", 4);
  put32(&h[40], static_cast<uint32_t>(dataBytes));
  return h;
}

}  // namespace

WavWriter::~WavWriter() {
  if (file_ != nullptr) std::fclose(file_);
}

void WavWriter::fail(const char* what) {
  // Only the first failure is kept, so a later one cannot hide the cause.
  if (error_.empty()) {
    error_ = "cannot " + std::string(what) + " WAV file " + path_ + ": " + std::strerror(errno);
  }
}

bool WavWriter::open(const std::string& path, int sampleRateHz, std::string& error) {
  path_ = path;
  error_.clear();
  samples_ = 0;
  sampleRateHz_ = static_cast<uint32_t>(sampleRateHz);
  std::string reason;
  if (!output_.create(path, reason)) {
    error = "cannot create WAV file " + path + ": " + reason;
    return false;
  }
  file_ = std::fopen(output_.writePath().c_str(), "wb");
  if (file_ == nullptr) {
    fail("create");
    output_.discard();
    error = error_;
    return false;
  }
  auto h = header(sampleRateHz_, 0);
  if (std::fwrite(h.data(), 1, h.size(), file_) != h.size()) {
    fail("write");
    std::fclose(file_);
    file_ = nullptr;
    output_.discard();
    error = error_;
    return false;
  }
  return true;
}

void WavWriter::write(const int16_t* samples, size_t count) {
  if (file_ == nullptr || !error_.empty() || full_) return;
  // Reaching the limit exactly does not set full_; only dropping samples does. With a limit of 10
  // and 8 written, a call with 5 writes 2 and sets it.
  if (samples_ + count > maxSamples_) {
    count = static_cast<size_t>(maxSamples_ - samples_);
    full_ = true;
  }
  // Little-endian bytes, whatever the machine's order.
  std::array<uint8_t, 8192> bytes;
  while (count > 0) {
    size_t n = std::min(count, bytes.size() / 2);
    for (size_t i = 0; i < n; ++i) put16(&bytes[2 * i], static_cast<uint16_t>(samples[i]));
    if (std::fwrite(bytes.data(), 2, n, file_) != n) {
      fail("write");
      return;
    }
    samples_ += n;
    samples += n;
    count -= n;
  }
}

bool WavWriter::close(std::string& error) {
  if (file_ == nullptr) {
    error = error_;
    return error_.empty();
  }
  if (error_.empty()) {
    auto h = header(sampleRateHz_, samples_);
    if (std::fseek(file_, 0, SEEK_SET) != 0 ||
        std::fwrite(h.data(), 1, h.size(), file_) != h.size()) {
      fail("write");
    }
  }
  // fclose flushes buffered samples, so it can fail even when each fwrite succeeded; its result
  // must be known before the commit.
  if (std::fclose(file_) != 0) fail("close");
  file_ = nullptr;
  if (!error_.empty()) {
    output_.discard();  // the file that was there stays
  } else if (std::string reason; !output_.commit(reason)) {
    error_ = "cannot write WAV file " + path_ + ": " + reason;
  }
  // Checked after the commit, so a full file is in place although false is returned. At 48000 Hz
  // the format's limit gives 44739 s, reported as 12 h 25 min 39 s.
  if (full_ && error_.empty()) {
    const uint64_t seconds = maxSamples_ / sampleRateHz_;
    error_ = "WAV file " + path_ + " is full: a WAV file holds at most 4 GiB, and " +
             "what the speaker played after " + std::to_string(seconds / 3600) + " h " +
             std::to_string(seconds / 60 % 60) + " min " + std::to_string(seconds % 60) +
             " s is not in it";
  }
  error = error_;
  return error_.empty();
}

}  // namespace zept::host
