#include "host/picture/scaling.h"

#include <algorithm>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zept::host {
namespace {
constexpr int BASE_WIDTH = 320;
constexpr int BASE_HEIGHT = 240;
constexpr int FRAME_ALLOWANCE = 64;  // title bar and borders
// A whole multiple of 320x240 is taken in place of the largest size that fits when it is at
// least this share of its height (in tenths).
constexpr int WHOLE_MULTIPLE_TENTHS = 9;
}  // namespace

Rect letterbox(Size output) {
  if (output.width <= 0 || output.height <= 0) return Rect{};
  Rect r;
  // Compare width/height with 4/3 in integers.
  if (int64_t{output.width} * 3 >= int64_t{output.height} * 4) {
    r.height = output.height;
    r.width = static_cast<int>((int64_t{output.height} * 4 + 1) / 3);  // nearest
    r.width = std::min(r.width, output.width);
  } else {
    r.width = output.width;
    r.height = static_cast<int>((int64_t{output.width} * 3 + 2) / 4);
    r.height = std::min(r.height, output.height);
  }
  r.x = (output.width - r.width) / 2;
  r.y = (output.height - r.height) / 2;
  return r;
}

ScalePlan scalePlan(Size picture, Size destination, ScaleFilter filter) {
  ScalePlan plan;
  if (picture.width <= 0 || picture.height <= 0) return plan;
  switch (filter) {
    case ScaleFilter::NEAREST:
      plan.sharp = destination;
      return plan;
    case ScaleFilter::LINEAR:
      plan.sharp = picture;
      break;
    case ScaleFilter::SHARP: {
      const int fx = std::max(1, (destination.width + picture.width - 1) / picture.width);
      const int fy = std::max(1, (destination.height + picture.height - 1) / picture.height);
      plan.sharp = Size{picture.width * fx, picture.height * fy};
      break;
    }
  }
  plan.smooth = plan.sharp != destination;
  return plan;
}

void enlarge(const uint32_t* picture, Size size, int factorX, int factorY,
             std::vector<uint32_t>& out) {
  const size_t outWidth = static_cast<size_t>(size.width) * static_cast<size_t>(factorX);
  out.resize(outWidth * static_cast<size_t>(size.height) * static_cast<size_t>(factorY));
  uint32_t* row = out.data();
  for (int y = 0; y < size.height; ++y) {
    const uint32_t* in = picture + static_cast<size_t>(y) * static_cast<size_t>(size.width);
    uint32_t* o = row;
    if (factorX == 1) {
      for (int x = 0; x < size.width; ++x) o[x] = in[x] >> 8 | 0xFF000000u;  // vectorises
    } else {
      for (int x = 0; x < size.width; ++x) {
        const uint32_t argb = in[x] >> 8 | 0xFF000000u;
        for (int k = 0; k < factorX; ++k) *o++ = argb;
      }
    }
    // The other rows of the block are copies of the first.
    for (int k = 1; k < factorY; ++k) std::copy(row, row + outWidth, row + outWidth * k);
    row += outWidth * static_cast<size_t>(factorY);
  }
}

namespace {

// Where output pixel i of n takes its colour from, along one axis of a picture of `length`
// pixels enlarged by `factor` to `sharp` pixels (nearest), then resampled linearly to n: the
// two picture pixels and the weight (0..256) of the second. Where `sharp` is n itself, each
// output pixel is one pixel of the enlargement.
struct Tap {
  int first, second;
  uint32_t weight;
};

std::vector<Tap> taps(int length, int64_t sharp, int n) {
  std::vector<Tap> result(static_cast<size_t>(n));
  if (sharp == n) {
    for (int i = 0; i < n; ++i) {
      const int at = static_cast<int>((2 * int64_t{i} + 1) * length / (2 * int64_t{n}));
      result[static_cast<size_t>(i)] = Tap{at, at, 0};
    }
    return result;
  }
  const int64_t factor = sharp / length;
  for (int i = 0; i < n; ++i) {
    // The centre of output pixel i in sharp pixels, less half a pixel, in 1/256ths.
    int64_t u = ((2 * int64_t{i} + 1) * sharp * 256) / (2 * int64_t{n}) - 128;
    u = std::clamp<int64_t>(u, 0, (sharp - 1) * 256);
    const int64_t at = u / 256;
    const int64_t next = std::min(at + 1, sharp - 1);
    result[static_cast<size_t>(i)] =
        Tap{static_cast<int>(at / factor), static_cast<int>(next / factor),
            static_cast<uint32_t>(u % 256)};
  }
  return result;
}

// a + (b - a) * weight / 256, for the four 8-bit channels at once.
inline uint32_t blend(uint32_t a, uint32_t b, uint32_t weight) {
  const uint32_t keep = 256 - weight;
  const uint32_t redBlue =
      (((a & 0x00FF00FFu) * keep + (b & 0x00FF00FFu) * weight) >> 8) & 0x00FF00FFu;
  const uint32_t alphaGreen =
      (((a >> 8) & 0x00FF00FFu) * keep + ((b >> 8) & 0x00FF00FFu) * weight) & 0xFF00FF00u;
  return redBlue | alphaGreen;
}

// One row of blends with one weight: four pixels at a time where the CPU has SSE2, with the
// same arithmetic as blend().
void blendRow(const uint32_t* a, const uint32_t* b, uint32_t* out, size_t n, uint32_t weight) {
  size_t x = 0;
#if defined(__SSE2__)
  const __m128i keep = _mm_set1_epi16(static_cast<int16_t>(256 - weight));
  const __m128i take = _mm_set1_epi16(static_cast<int16_t>(weight));
  const __m128i zero = _mm_setzero_si128();
  for (; x + 4 <= n; x += 4) {
    const __m128i pa = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x));
    const __m128i pb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x));
    // Channels widened to 16 bits: at most 255 * 256, so the sums cannot overflow.
    const __m128i low =
        _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(pa, zero), keep),
                                     _mm_mullo_epi16(_mm_unpacklo_epi8(pb, zero), take)),
                       8);
    const __m128i high =
        _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(pa, zero), keep),
                                     _mm_mullo_epi16(_mm_unpackhi_epi8(pb, zero), take)),
                       8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(low, high));
  }
#endif
  for (; x < n; ++x) out[x] = blend(a[x], b[x], weight);
}

}  // namespace

void scalePicture(const uint32_t* picture, Size size, Size destination, ScaleFilter filter,
                  std::vector<uint32_t>& out) {
  const ScalePlan plan = scalePlan(size, destination, filter);
  const int factorX = plan.sharp.width / size.width;
  const int factorY = plan.sharp.height / size.height;
  if (!plan.smooth && plan.sharp.width % size.width == 0 && plan.sharp.height % size.height == 0) {
    enlarge(picture, size, factorX, factorY, out);
    return;
  }
  const size_t width = static_cast<size_t>(destination.width);
  const std::vector<Tap> columns = taps(size.width, plan.sharp.width, destination.width);
  const std::vector<Tap> rows = taps(size.height, plan.sharp.height, destination.height);

  // Every picture row resampled across first, then the output rows blended from two of them.
  thread_local std::vector<uint32_t> across;  // kept from call to call: no allocation per frame
  across.resize(width * static_cast<size_t>(size.height));
  if (plan.sharp.width == destination.width && plan.sharp.width % size.width == 0) {
    enlarge(picture, size, factorX, 1, across);  // nothing to resample across
  } else {
    for (int y = 0; y < size.height; ++y) {
      const uint32_t* in = picture + static_cast<size_t>(y) * static_cast<size_t>(size.width);
      uint32_t* o = across.data() + width * static_cast<size_t>(y);
      for (size_t x = 0; x < width; ++x) {
        const Tap& t = columns[x];
        o[x] = blend(in[t.first] >> 8 | 0xFF000000u, in[t.second] >> 8 | 0xFF000000u, t.weight);
      }
    }
  }
  out.resize(width * static_cast<size_t>(destination.height));
  for (int y = 0; y < destination.height; ++y) {
    const Tap& t = rows[static_cast<size_t>(y)];
    const uint32_t* a = across.data() + width * static_cast<size_t>(t.first);
    const uint32_t* b = across.data() + width * static_cast<size_t>(t.second);
    uint32_t* o = out.data() + width * static_cast<size_t>(y);
    if (t.weight == 0 || t.first == t.second) {
      std::copy(a, a + width, o);
    } else {
      blendRow(a, b, o, width, t.weight);
    }
  }
}

WindowSize initialWindowSize(int scale, Size usableDesktop) {
  const Size room{usableDesktop.width - FRAME_ALLOWANCE / 2,
                  usableDesktop.height - FRAME_ALLOWANCE};
  // The largest N whose N x 320x240 fits the room.
  const int fitting = std::max(0, std::min(room.width / BASE_WIDTH, room.height / BASE_HEIGHT));
  WindowSize chosen;
  if (scale > 0) {
    chosen.scale = scale;
    if (scale > std::max(1, fitting)) {
      chosen.reducedFrom = scale;
      chosen.scale = std::max(1, fitting);
    }
    chosen.size = Size{BASE_WIDTH * chosen.scale, BASE_HEIGHT * chosen.scale};
    return chosen;
  }
  const Rect fit = letterbox(room);
  if (fit.width < BASE_WIDTH || fit.height < BASE_HEIGHT) {
    chosen.size = Size{BASE_WIDTH, BASE_HEIGHT};
  } else if (fitting * BASE_HEIGHT * 10 >= fit.height * WHOLE_MULTIPLE_TENTHS) {
    chosen.size = Size{BASE_WIDTH * fitting, BASE_HEIGHT * fitting};
  } else {
    const int quarters = std::min(fit.width / 4, fit.height / 3);  // exactly 4:3
    chosen.size = Size{quarters * 4, quarters * 3};
  }
  return chosen;
}

}  // namespace zept::host
