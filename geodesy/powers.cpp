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
// carried error, far below the margin): |lo| <= 0.455 ulp(hi), and hi is no
// power of two (whose lower neighbour is nearer). glibc states its pow within
// 0.54 ulp of the exact power (0.5435 by the parts it gives for the variant
// without fused multiply-adds); every other double lies at least 0.545 ulp
// away. The callers keep x within 2^-100 .. 2^100, so hi is a normal double.
bool SafelyRounded(double hi, double lo) {
  constexpr std::uint64_t kMantissa = (std::uint64_t{1} << 52) - 1;
  const std::uint64_t b = Bits(hi) & ~(std::uint64_t{1} << 63);
  if ((b & kMantissa) == 0) return false;
  // ulp(hi) = 2^(e - 52), built from its bits.
  const std::uint64_t ulpBits = ((b >> 52) - 52) << 52;
  double ulp;
  std::memcpy(&ulp, &ulpBits, sizeof ulp);
  return std::fabs(lo) <= 0.455 * ulp;
}

template <bool kFma>
[[gnu::always_inline]] inline void Chain(double x, int first, int most, double* p) {
  // hi + lo = x^k, normalised (|lo| <= ulp(hi) / 2).
  const Halves xs = kFma ? Halves{} : Split(x);
  double hi, lo;
  TwoProduct<kFma>(x, x, xs, hi, lo);
  if (first <= 2) p[2] = SafelyRounded(hi, lo) ? hi : std::pow(x, 2.0);
  for (int k = 3; k <= most; ++k) {
    double ph, pl;
    TwoProduct<kFma>(hi, x, xs, ph, pl);
    const double s = pl + lo * x;
    hi = ph + s;
    lo = s - (hi - ph);
    p[k] = SafelyRounded(hi, lo) ? hi : std::pow(x, static_cast<double>(k));
  }
}

// Two chains side by side: each step's products and sums of one value wait on
// its previous step only, so the processor works on both at once.
template <bool kFma>
[[gnu::always_inline]] inline void ChainTwo(double x, double y, int most, double* p, double* q) {
  const Halves xs = kFma ? Halves{} : Split(x), ys = kFma ? Halves{} : Split(y);
  double xh, xl, yh, yl;
  TwoProduct<kFma>(x, x, xs, xh, xl);
  TwoProduct<kFma>(y, y, ys, yh, yl);
  for (int k = 2;; ++k) {
    p[k] = SafelyRounded(xh, xl) ? xh : std::pow(x, static_cast<double>(k));
    q[k] = SafelyRounded(yh, yl) ? yh : std::pow(y, static_cast<double>(k));
    if (k == most) return;
    double ph, pl, qh, ql;
    TwoProduct<kFma>(xh, x, xs, ph, pl);
    TwoProduct<kFma>(yh, y, ys, qh, ql);
    const double s = pl + xl * x;
    const double t = ql + yl * y;
    xh = ph + s;
    yh = qh + t;
    xl = s - (xh - ph);
    yl = t - (yh - qh);
  }
}

bool InFastRange(double x) {
  const double a = std::fabs(x);
  return a >= 0x1p-100 && a <= 0x1p100;
}

#if defined(__x86_64__) && defined(__GNUC__)
[[gnu::target("fma")]] void ChainWithFma(double x, int first, int most, double* p) { Chain<true>(x, first, most, p); }
[[gnu::target("fma")]] void ChainTwoWithFma(double x, double y, int most, double* p, double* q) {
  ChainTwo<true>(x, y, most, p, q);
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
  ChainTwo<false>(x, y, most, px.p, py.p);
}

}  // namespace tarvola::geodesy
