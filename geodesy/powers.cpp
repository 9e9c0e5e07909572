#include "geodesy/powers.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace tarvola::geodesy {
namespace {

// a = high + low, each of at most 26 bits (Veltkamp's split).
struct Halves {
  double high, low;
};
Halves Split(double a) {
  constexpr double kSplit = 134217729.0;  // 2^27 + 1
  const double c = kSplit * a;
  const double high = c - (c - a);
  return {high, a - high};
}

// Exact a * b = hi + lo: one fused multiply-add where the processor has it,
// else Dekker's product with b already split. Both give the same two
// doubles (the exact error of the rounded product), so the bits never depend
// on the processor; the build keeps every other product and sum as written.
template <bool kFma>
[[gnu::always_inline]] inline void TwoProduct(double a, double b, const Halves& bs, double& hi, double& lo) {
  hi = a * b;
  if constexpr (kFma) {
    lo = __builtin_fma(a, b, -hi);
  } else {
    const Halves as = Split(a);
    lo = (((as.high * bs.high - hi) + as.high * bs.low) + as.low * bs.high) + as.low * bs.low;
  }
}

std::uint64_t Bits(double v) {
  std::uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// Whether pow can only return hi for the exact power hi + lo (up to the
// carried error, far below the margin): |lo| <= 0.46 ulp(hi), and hi is no
// power of two (whose lower neighbour is nearer). glibc states its pow within
// 0.54 ulp of the exact power. By the parts it gives (exp's 0.509 ulp, 0.511
// without fused multiply-adds, plus log's relative error, at most 1.5 * 2^-68,
// times |k log x| <= 8 * 100 log 2 here, in units of 2^-53) that is at most
// 0.5364 ulp for these powers in either variant; every other double lies at
// least 0.54 ulp away. The callers keep x within 2^-100 .. 2^100, so hi is a
// normal double.
bool SafelyRounded(double hi, double lo) {
  constexpr std::uint64_t kMantissa = (std::uint64_t{1} << 52) - 1;
  const std::uint64_t b = Bits(hi) & ~(std::uint64_t{1} << 63);
  if ((b & kMantissa) == 0) return false;
  // ulp(hi) = 2^(e - 52), built from its bits.
  const std::uint64_t ulpBits = ((b >> 52) - 52) << 52;
  double ulp;
  std::memcpy(&ulp, &ulpBits, sizeof ulp);
  return std::fabs(lo) <= 0.46 * ulp;
}

// A power as hi + lo, normalised (|lo| <= ulp(hi) / 2).
struct Wide {
  double hi, lo;
};

// The sum of big and small, |big| >= |small|, normalised: exact.
Wide Normalised(double big, double small) {
  const double hi = big + small;
  return {hi, small - (hi - big)};
}

// a * b for a power a and the value b: the rounded product, its exact error,
// and a's low part times b.
template <bool kFma>
[[gnu::always_inline]] inline Wide Times(const Wide& a, double b, const Halves& bs) {
  double ph, pl;
  TwoProduct<kFma>(a.hi, b, bs, ph, pl);
  return Normalised(ph, pl + a.lo * b);
}

// a * b for two powers: as above with both cross terms (the product of the
// low parts, below 2^-106 relative, left out).
template <bool kFma>
[[gnu::always_inline]] inline Wide Times(const Wide& a, const Wide& b) {
  double ph, pl;
  TwoProduct<kFma>(a.hi, b.hi, kFma ? Halves{} : Split(b.hi), ph, pl);
  return Normalised(ph, pl + (a.hi * b.lo + a.lo * b.hi));
}

// x^first .. x^most by squares and products: each power at most three
// products from x, so the steps overlap. Each lies within 24 * 2^-106 of the
// exact power, relative (x^8, the most: twice x^4's error plus a product's),
// far inside the margin above.
template <bool kFma>
[[gnu::always_inline]] inline void Chain(double x, int first, int most, double* p) {
  const Halves xs = kFma ? Halves{} : Split(x);
  const auto take = [&](int k, const Wide& w) {
    p[k] = SafelyRounded(w.hi, w.lo) ? w.hi : std::pow(x, static_cast<double>(k));
  };
  Wide x2;
  TwoProduct<kFma>(x, x, xs, x2.hi, x2.lo);
  if (first <= 2) take(2, x2);
  if (most < 3) return;
  const Wide x3 = Times<kFma>(x2, x, xs);
  take(3, x3);
  if (most < 4) return;
  const Wide x4 = Times<kFma>(x2, x2);
  take(4, x4);
  if (most < 5) return;
  const Wide x5 = Times<kFma>(x4, x, xs);
  const Wide x6 = Times<kFma>(x3, x3);
  const Wide x7 = Times<kFma>(x4, x3);
  const Wide x8 = Times<kFma>(x4, x4);
  take(5, x5);
  if (most < 6) return;
  take(6, x6);
  if (most < 7) return;
  take(7, x7);
  if (most < 8) return;
  take(8, x8);
}

bool InFastRange(double x) {
  const double a = std::fabs(x);
  return a >= 0x1p-100 && a <= 0x1p100;
}

#if defined(__x86_64__) && defined(__GNUC__)
[[gnu::target("fma")]] void ChainWithFma(double x, int first, int most, double* p) { Chain<true>(x, first, most, p); }
[[gnu::target("fma")]] void ChainTwoWithFma(double x, double y, int most, double* p, double* q) {
  Chain<true>(x, 2, most, p);
  Chain<true>(y, 2, most, q);
}
// Asked once when the library loads, not behind a guard at every call.
const bool kHasFma = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("fma") != 0;
}();
#endif

}  // namespace

PowersOf::PowersOf(double x, int most, Products products, int first) {
  if (!InFastRange(x)) {
    for (int k = first; k <= most; ++k) p[k] = std::pow(x, static_cast<double>(k));
    return;
  }
#if defined(__x86_64__) && defined(__GNUC__)
  if (products == Products::Best && kHasFma) {
    ChainWithFma(x, first, most, p);
    return;
  }
#endif
  Chain<false>(x, first, most, p);
}

void PowersOf::Both(double x, double y, int most, PowersOf& px, PowersOf& py, Products products) {
  if (!InFastRange(x) || !InFastRange(y)) {
    px = PowersOf(x, most, products);
    py = PowersOf(y, most, products);
    return;
  }
#if defined(__x86_64__) && defined(__GNUC__)
  if (products == Products::Best && kHasFma) {
    ChainTwoWithFma(x, y, most, px.p, py.p);
    return;
  }
#endif
  Chain<false>(x, 2, most, px.p);
  Chain<false>(y, 2, most, py.p);
}

}  // namespace tarvola::geodesy
