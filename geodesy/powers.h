// Small integer powers with the very bits of std::pow, most of them without
// calling it.
//
// The series take x^2 ... x^8 with the C library's pow. Its result lies within
// 0.54 ulp of the exact power (the bound its source states; at most 0.5364
// for these powers by the parts it gives, in both variants), so wherever the
// exact power is known to lie within 0.46 ulp of a double, no other double is
// close enough for pow to return:
// that double is pow's result. The powers are carried as double-double
// products (the exact product by one fused multiply-add where the processor
// has it, else by Dekker's split: the same two doubles either way; an error
// of at most 2^-101 relative by x^8), and std::pow itself is called for every power that fails the test
// (near a midpoint, a power of two) and for every x outside
// [2^-100, 2^100] (zero, subnormal or huge results, infinities, NaN).
#pragma once

namespace tarvola::geodesy {

// p[k] == std::pow(x, k) bit for bit, for k = first .. most (first 2 or 3,
// most <= 8); the others are unset.
struct PowersOf {
  // How the exact products are taken: by a fused multiply-add where the
  // processor has one, or always by Dekker's split (the same doubles; for
  // the tests of both on any processor).
  enum class Products { Best, Split };
  PowersOf(double x, int most, Products products = Products::Best, int first = 2);
  PowersOf() = default;
  // The powers of x and of y, 2 .. most, in one call: the two independent
  // sets of products lie next to each other, so they overlap (the same bits
  // as two PowersOf).
  static void Both(double x, double y, int most, PowersOf& px, PowersOf& py, Products products = Products::Best);
  double p[9];
};

}  // namespace tarvola::geodesy
