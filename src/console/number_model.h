// The console's number model. The game's variables are IEEE 754 singles and its working values
// doubles (Working, console.h); every operation rounds to nearest, ties to even, and a value
// handed to an operation that takes an integer is rounded to the nearest whole number, halves
// to even. The results are exact only while the compiler keeps to IEEE 754: the checks below
// refuse a build that would not.
#pragma once

#include <cfloat>
#include <cstdint>
#include <limits>
#include <optional>
#include <type_traits>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

#if defined(__FAST_MATH__)
#error "the console's arithmetic is exact IEEE 754 arithmetic: build it without -ffast-math"
#endif

// float and double operations are evaluated in their own type, not in a wider one (as the x87
// unit does), so that every operation rounds once, where the game's arithmetic says it does.
static_assert(FLT_EVAL_METHOD == 0, "float and double must be evaluated in their own type");

namespace zept::console {

// x rounded to the nearest whole number, halves to even (0.5 gives 0, 1.5 and 2.5 give 2), when
// that lies in the range of Int; nullopt otherwise, and for NaN.
template <typename Int>
inline std::optional<Int> roundHalfEven(double x) {
  static_assert(std::is_integral_v<Int> && std::is_signed_v<Int> && sizeof(Int) <= 4);
#if defined(__SSE2__) && defined(__x86_64__)
  // The conversion rounds as the floating-point unit does: to nearest, ties to even. Beyond 64
  // bits, and for NaN, it gives INT64_MIN, which the range test refuses.
  const int64_t r = _mm_cvtsd_si64(_mm_set_sd(x));
#else
  // Adding and taking away 1.5 * 2^52 leaves the rounding to the addition, which rounds to
  // nearest, ties to even; it holds for |x| below 2^51, far beyond any Int.
  constexpr double SHIFT = 6755399441055744.0;
  if (!(x > -2251799813685248.0 && x < 2251799813685248.0)) return std::nullopt;
  const int64_t r = static_cast<int64_t>(x >= 0 ? (x + SHIFT) - SHIFT : (x - SHIFT) + SHIFT);
#endif
  if (r < std::numeric_limits<Int>::min() || r > std::numeric_limits<Int>::max()) {
    return std::nullopt;
  }
  return static_cast<Int>(r);
}

// The same for a single: where Int is narrower than 32 bits, the conversion of the single
// itself does the rounding (beyond 32 bits, and for NaN, it gives INT32_MIN, which the range
// test refuses), one step shorter than by way of a double on the hot paths of drawing.
template <typename Int>
inline std::optional<Int> roundHalfEven(float x) {
#if defined(__SSE2__) && defined(__x86_64__)
  if constexpr (sizeof(Int) < 4) {
    const int32_t r = _mm_cvtss_si32(_mm_set_ss(x));
    if (r < std::numeric_limits<Int>::min() || r > std::numeric_limits<Int>::max()) {
      return std::nullopt;
    }
    return static_cast<Int>(r);
  }
#endif
  return roundHalfEven<Int>(static_cast<double>(x));
}

}  // namespace zept::console
