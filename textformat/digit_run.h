// A run of decimal digits read eight bytes at a time: what the number
// readers spend most of their time on.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace tarvola::textformat {
namespace digit_run {

// The value of eight digits, one a byte, the first in the lowest byte,
// '0' already taken off each (three multiplications in place of eight).
inline std::uint64_t EightDigits(std::uint64_t x) {
  x = x * 10 + (x >> 8);
  x = (((x & 0x000000FF000000FFull) * 0x000F424000000064ull) +
       (((x >> 16) & 0x000000FF000000FFull) * 0x0000271000000001ull)) >> 32;
  return x & 0xFFFFFFFFull;
}

// How many bytes of x (a word with '0' taken off each byte) are digits
// before the first that is not: a digit is a byte below 10. Taking '0' off
// borrows only past the first byte that is no digit, and adding 0x76 carries
// only past it, so every byte before it reads true.
inline unsigned LeadingDigits(std::uint64_t x) {
  const std::uint64_t notDigit = (x | (x + 0x7676767676767676ull)) & 0x8080808080808080ull;
  return notDigit ? static_cast<unsigned>(std::countr_zero(notDigit)) >> 3 : 8;
}

// 10^0 to 10^19, every power of ten a 64-bit word holds.
inline constexpr std::array<std::uint64_t, 20> kPow10 = [] {
  std::array<std::uint64_t, 20> p{};
  std::uint64_t v = 1;
  for (auto& e : p) {
    e = v;
    v *= 10;
  }
  return p;
}();

// The n (1 to 7) leading digits of x, as a number.
inline std::uint64_t FirstDigits(std::uint64_t x, unsigned n) {
  return EightDigits((x & ((std::uint64_t{1} << (8 * n)) - 1)) << (8 * (8 - n)));
}

}  // namespace digit_run

// Reads the digits from p up to the first byte that is none (or e) into m
// (m * 10 + digit for each, wrapping as unsigned arithmetic does), and
// returns where they end. Bytes are read only between begin and e: a word
// that would pass e is read ending at e instead.
inline const char* ReadDigitRun(const char* begin, const char* p, const char* e, std::uint64_t& m) {
  using namespace digit_run;
  if constexpr (std::endian::native == std::endian::little) {
    while (e - p >= 8) {
      std::uint64_t v;
      std::memcpy(&v, p, 8);
      const std::uint64_t x = v - 0x3030303030303030ull;
      const unsigned n = LeadingDigits(x);
      if (n == 8) {
        m = m * 100000000 + EightDigits(x);
        p += 8;
        continue;
      }
      if (n > 0) m = m * kPow10[n] + FirstDigits(x, n);
      return p + n;
    }
    if (p != e && e - begin >= 8) {
      // The last eight bytes, those before p shifted out: the bytes past e
      // come in as zeros, which are no digits.
      const unsigned left = static_cast<unsigned>(e - p);
      std::uint64_t v;
      std::memcpy(&v, e - 8, 8);
      v >>= 8 * (8 - left);
      const std::uint64_t x = v - 0x3030303030303030ull;
      const unsigned n = LeadingDigits(x);
      if (n > 0) m = m * kPow10[n] + FirstDigits(x, n);
      return p + n;
    }
  }
  while (p != e && static_cast<unsigned char>(*p - '0') < 10) m = m * 10 + static_cast<unsigned>(*p++ - '0');
  return p;
}

}  // namespace tarvola::textformat
