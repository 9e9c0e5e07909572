/*
 * Compares doubles by their bit patterns and prints them both in hexadecimal and with 17
 * significant digits, enough to tell any two doubles apart in a failure message.
 */
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <iomanip>
#include <sstream>
#include <string>

namespace tarvola::testing {

// Same double bit for bit (any NaN matches any NaN).
inline bool SameBits(double a, double b) {
  // NaN signs and payloads are ignored here, but the cast below tells 0.0 from -0.0, which ==
  // would call equal.
  if (std::isnan(a) && std::isnan(b)) return true;
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

inline std::string Hex(double v) {
  std::ostringstream s;
  s << std::hexfloat << v << " (" << std::setprecision(17) << std::defaultfloat << v << ")";
  return s.str();
}

}  // namespace tarvola::testing

#define EXPECT_SAME_BITS(actual, expected)                                          \
  EXPECT_PRED2(::tarvola::testing::SameBits, actual, expected)                     \
      << "actual " << ::tarvola::testing::Hex(actual) << ", expected "               \
      << ::tarvola::testing::Hex(expected)
