// The hash that recordings check a run's picture and sound by.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zept::host {

// FNV-1a 64, fed piece by piece: the hash of a recording's picture and sound.
class Fnv1a64 {
 public:
  static constexpr uint64_t PRIME = 0x100000001b3ULL;
  static constexpr uint64_t OFFSET_BASIS = 0xcbf29ce484222325ULL;

  Fnv1a64() = default;
  // Goes on from a value an earlier hash reached.
  explicit Fnv1a64(uint64_t value) : hash_(value) {}

  void add(const void* data, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) {
      hash_ = (hash_ ^ bytes[i]) * PRIME;
    }
  }
  void add(std::string_view text) { add(text.data(), text.size()); }
  // As add() of count zero bytes, at once: each multiplies by the prime.
  void addZeros(uint64_t count) {
    uint64_t factor = 1, power = PRIME;
    for (; count > 0; count >>= 1, power *= power) {
      if (count & 1) factor *= power;
    }
    hash_ *= factor;
  }
  // A 16-bit sample, little-endian.
  void addSample(int16_t sample) {
    const auto bits = static_cast<uint16_t>(sample);
    hash_ = (hash_ ^ (bits & 0xFFu)) * PRIME;
    hash_ = (hash_ ^ (bits >> 8)) * PRIME;
  }
  uint64_t value() const { return hash_; }

 private:
  uint64_t hash_ = OFFSET_BASIS;
};

}  // namespace zept::host
