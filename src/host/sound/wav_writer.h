// The WAV writer: 16-bit mono PCM streamed to a file as it is produced; the header's sizes are
// patched in when the file is closed. A file that cannot be opened, written or closed gives a
// clear reason naming the path. It is written beside its place and put there when it is
// closed whole (output_files.h); one that failed leaves the file that was there. The format's
// sizes are 32 bits: samples past its 4 GiB are not written, and close() then says so (the file
// itself stays a valid WAV file, and is put in place).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "host/core/output_files.h"

namespace zept::host {

class WavWriter {
 public:
  // The most samples the format's 32-bit sizes can state.
  static constexpr uint64_t FORMAT_MAX_SAMPLES = (0xFFFFFFFFull - 36) / 2;

  explicit WavWriter(uint64_t maxSamples = FORMAT_MAX_SAMPLES) : maxSamples_(maxSamples) {}
  ~WavWriter();  // a file still open is abandoned: what was there before stays
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  // Create (or replace) the file and write a header; false with the reason in error.
  bool open(const std::string& path, int sampleRateHz, std::string& error);
  // Append samples. A failure, or the format's limit, is remembered and reported by close().
  void write(const int16_t* samples, size_t count);
  // Patch the header, close and put the file in place; false with the reason when anything
  // failed.
  bool close(std::string& error);

 private:
  void fail(const char* what);

  OutputFile output_;
  std::FILE* file_ = nullptr;
  std::string path_;
  std::string error_;
  uint32_t sampleRateHz_ = 0;
  uint64_t samples_ = 0;
  uint64_t maxSamples_;
  bool full_ = false;  // the limit was reached
};

}  // namespace zept::host
