#include "textformat/number_text.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <system_error>

#include "textformat/blank.h"
#include "textformat/digit_run.h"

namespace tarvola::textformat {
namespace {

using digit_run::kPow10;  // 10^0 to 10^19

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Converts a text of the strtod subject form without a leading "+" (digits,
// at most one ".", optional exponent with digits). std::from_chars leaves its
// output alone when the value is out of range, so the direction of the range
// error is worked out here: +-infinity above, +-0 below.
double ConvertDecimal(std::string_view s) {
  double value = 0.0;
  if (std::from_chars(s.data(), s.data() + s.size(), value).ec != std::errc::result_out_of_range) {
    return value;
  }

  const bool negative = !s.empty() && s.front() == '-';
  // Decimal order of the first non-zero digit, plus the explicit exponent.
  long long order = 0;
  bool seenNonZero = false;
  bool afterPoint = false;
  std::size_t i = negative ? 1 : 0;
  for (; i < s.size() && s[i] != 'e' && s[i] != 'E'; ++i) {
    const char c = s[i];
    if (c == '.') {
      afterPoint = true;
    } else if (!seenNonZero) {
      if (c != '0') {
        seenNonZero = true;
        if (!afterPoint) order = 1;
      } else if (afterPoint) {
        --order;
      }
    } else if (!afterPoint) {
      ++order;
    }
  }
  long long exponent = 0;
  if (i < s.size()) {
    ++i;
    bool expNegative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) expNegative = s[i++] == '-';
    for (; i < s.size(); ++i) {
      if (exponent < 1'000'000'000) exponent = exponent * 10 + (s[i] - '0');
    }
    if (expNegative) exponent = -exponent;
  }
  const bool overflow = order + exponent > 0;
  const double magnitude = overflow ? std::numeric_limits<double>::infinity() : 0.0;
  return negative ? -magnitude : magnitude;
}

// Shortest decimal digits of |x| rounded to 15 significant digits, trailing
// zeros removed: value = 0.d1d2...dk * 10^pointPos.
struct Digits15 {
  std::array<char, 16> digits;
  int count;
  int pointPos;
};

Digits15 SignificantDigits(double magnitude) {
  // "d.dddddddddddddde+XXX": std::to_chars rounds the exact binary value,
  // ties to even.
  char buf[32];
  const auto res = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, 14);
  Digits15 d{};
  d.digits[0] = buf[0];
  std::memcpy(d.digits.data() + 1, buf + 2, 14);
  int count = 15;
  while (count > 1 && d.digits[count - 1] == '0') --count;
  d.count = count;
  const char* e = buf + 16;  // past "d." and 14 digits: the exponent mark
  int exponent = 0;
  std::from_chars(e + 2, res.ptr, exponent);
  if (e[1] == '-') exponent = -exponent;
  d.pointPos = exponent + 1;
  return d;
}

// Fixed notation of the digits; leadingZero writes "0" before a bare point.
void AppendFixed(std::string& out, const char* digits, int count, int pointPos, bool leadingZero,
                 std::string_view sep) {
  if (pointPos <= 0) {
    if (leadingZero) out.push_back('0');
    out.append(sep);
    out.append(static_cast<std::size_t>(-pointPos), '0');
    out.append(digits, static_cast<std::size_t>(count));
  } else if (pointPos >= count) {
    out.append(digits, static_cast<std::size_t>(count));
    out.append(static_cast<std::size_t>(pointPos - count), '0');
  } else {
    out.append(digits, static_cast<std::size_t>(pointPos));
    out.append(sep);
    out.append(digits + pointPos, static_cast<std::size_t>(count - pointPos));
  }
}

// Appends the number text: the signed form (no zero before a bare point) when
// signedForm, else the locale form; blank puts " " before a non-negative value.
// "00" "01" ... "99": two digits a division.
constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> t{};
  for (int i = 0; i < 100; ++i) {
    t[static_cast<std::size_t>(2 * i)] = static_cast<char>('0' + i / 10);
    t[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
  }
  return t;
}();

// The number of decimal digits of v (1 for 0).
int DigitCount(std::uint64_t v) {
  // floor(log10(2^bits)) by 1233 / 4096, then one comparison (0 counts as 1).
  const int bits = 64 - std::countl_zero(v | 1);
  const int t = (bits * 1233) >> 12;
  return t - ((v | 1) < kPow10[static_cast<std::size_t>(t)]) + 1;
}

// Writes v's digits at out, from its last digit back: no buffer to copy.
int U64Digits(std::uint64_t v, char* out) {
  const int n = DigitCount(v);
  char* p = out + n;
  while (v >= 100) {
    const std::size_t pair = static_cast<std::size_t>(v % 100) * 2;
    v /= 100;
    *--p = kDigitPairs[pair + 1];
    *--p = kDigitPairs[pair];
  }
  if (v >= 10) {
    *--p = kDigitPairs[static_cast<std::size_t>(v) * 2 + 1];
    *--p = kDigitPairs[static_cast<std::size_t>(v) * 2];
  } else {
    *--p = static_cast<char>('0' + v);
  }
  return n;
}

// A whole |x| below 10^15 (zones, counts) is its own 15 significant digits:
// its text is its digits, with no point, written at p (p moved past it).
// False, with nothing written, for any other value.
bool WriteWholeNumber(char*& p, double x, bool blank) {
  const double a = std::fabs(x);
  if (!(a < 1e15) || static_cast<double>(static_cast<std::uint64_t>(a)) != a) return false;
  if (x < 0) {
    *p++ = '-';
  } else if (blank) {
    *p++ = ' ';
  }
  p += U64Digits(static_cast<std::uint64_t>(a), p);
  return true;
}

void AppendNumber(std::string& out, double x, bool signedForm, bool blank, std::string_view sep) {
  if (char text[24], *end = text; WriteWholeNumber(end, x, blank)) {
    out.append(text, static_cast<std::size_t>(end - text));
    return;
  }
  if (std::isnan(x)) {
    out.append(blank ? " NaN" : "NaN");
    return;
  }
  if (std::isinf(x)) {
    out.append(x < 0 ? "-Inf" : (blank ? " Inf" : "Inf"));
    return;
  }
  if (x < 0) {
    out.push_back('-');
  } else if (blank) {
    out.push_back(' ');
  }
  const Digits15 d = SignificantDigits(std::fabs(x));
  AppendFixed(out, d.digits.data(), d.count, d.pointPos, !signedForm, sep);
}

// |x| rounded to n decimals, as the integer q of units of 10^-n.
struct ScaledDecimal {
  bool exact;          // false: outside the integer method's range
  unsigned __int128 q;
};


// Works on the exact binary value m * 2^e of |x|: (m * 10^n) / 2^-e with the
// remainder deciding the rounding, so there is no intermediate rounding at all.
ScaledDecimal ScaleAndRound(double magnitude, int n) {
  if (n < 0 || n >= static_cast<int>(kPow10.size())) return {false, 0};
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(magnitude);
  const int biased = static_cast<int>(bits >> 52);
  std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
  int exponent;
  if (biased == 0) {
    exponent = -1074;
  } else {
    mantissa |= std::uint64_t{1} << 52;
    exponent = biased - 1075;
  }
  const unsigned __int128 scaled = static_cast<unsigned __int128>(mantissa) * kPow10[n];
  if (exponent >= 0) {
    // An integer; scaled << exponent must fit in 128 bits.
    if (exponent > 10) return {false, 0};
    return {true, scaled << exponent};
  }
  const int k = -exponent;
  if (k >= 120) {
    // scaled < 2^117 <= 2^(k-1): less than half a unit, rounds to zero.
    return {true, 0};
  }
  unsigned __int128 q = scaled >> k;
  const unsigned __int128 rem = scaled - (q << k);
  const unsigned __int128 half = static_cast<unsigned __int128>(1) << (k - 1);
  if (rem > half || (rem == half && (q & 1) != 0)) ++q;
  return {true, q};
}

// Decimal digits of v, most significant first; returns their count.
template <typename Unsigned>
int DecimalDigits(Unsigned v, char* out) {
  char tmp[40];
  int len = 0;
  do {
    tmp[len++] = static_cast<char>('0' + static_cast<int>(v % 10));
    v /= 10;
  } while (v != 0);
  for (int i = 0; i < len; ++i) out[i] = tmp[len - 1 - i];
  return len;
}

int U128Digits(unsigned __int128 q, char* out) {
  // Most values fit 64 bits, whose divisions are far cheaper.
  if (q <= UINT64_MAX) return U64Digits(static_cast<std::uint64_t>(q), out);
  return DecimalDigits(q, out);
}

constexpr std::uint64_t kTwo53 = std::uint64_t{1} << 53;

}  // namespace

// The powers of ten that are exact doubles.
constexpr std::array<double, 23> kExactPow10 = [] {
  std::array<double, 23> p{};
  double v = 1;
  for (double& e : p) {
    e = v;
    v *= 10;
  }
  return p;
}();

double ParseLeadingNumber(std::string_view text) {
  // Most texts: an optional "-", at most 15 digits with one optional point,
  // nothing else. The digits are an exact integer and the power of ten an
  // exact double, so their one quotient is the correctly rounded value, as
  // the general reader gives it (Clinger's fast path).
  {
    const char* p = text.data();
    const char* const e = p + text.size();
    const bool negative = p != e && *p == '-';
    if (negative) ++p;
    std::uint64_t m = 0;
    const char* const whole = p;
    p = ReadDigitRun(text.data(), p, e, m);
    std::ptrdiff_t digits = p - whole, decimals = 0;
    if (p != e && *p == '.') {
      const char* const fraction = ++p;
      // A run of more than 15 digits may overflow m: it is not used then.
      p = ReadDigitRun(text.data(), p, e, m);
      decimals = p - fraction;
      digits += decimals;
    }
    if (p == e && digits > 0 && digits <= 15) {
      const double v = static_cast<double>(m) / kExactPow10[static_cast<std::size_t>(decimals)];
      return negative ? -v : v;
    }
  }
  const std::size_t size = text.size();
  std::size_t i = 0;
  auto skipBlanks = [&] {
    while (i < size && IsNumberBlank(text[i])) ++i;
  };
  skipBlanks();
  const std::size_t start = i;
  if (i < size && (text[i] == '+' || text[i] == '-')) {
    ++i;
    skipBlanks();
  }
  bool anyDigit = false;
  std::size_t end = i;
  auto takeDigits = [&] {
    while (i < size && IsDigit(text[i])) {
      anyDigit = true;
      end = ++i;
      skipBlanks();
    }
  };
  takeDigits();
  if (i < size && text[i] == '.') {
    end = ++i;
    skipBlanks();
    takeDigits();
  }
  if (!anyDigit) return 0.0;
  if (i < size && (text[i] == 'E' || text[i] == 'e')) {
    // Part of the number only when at least one exponent digit follows.
    std::size_t j = i + 1;
    while (j < size && IsNumberBlank(text[j])) ++j;
    if (j < size && (text[j] == '+' || text[j] == '-')) ++j;
    while (j < size && IsNumberBlank(text[j])) ++j;
    while (j < size && IsDigit(text[j])) {
      end = ++j;
      while (j < size && IsNumberBlank(text[j])) ++j;
    }
  }
  const std::string_view number = text.substr(start, end - start);
  bool needsCopy = number.front() == '+';
  for (const char c : number) needsCopy = needsCopy || IsNumberBlank(c);
  if (!needsCopy) return ConvertDecimal(number);
  // Rare: blanks inside the number or a leading "+", which from_chars rejects.
  std::string compact;
  compact.reserve(number.size());
  for (std::size_t k = number.front() == '+' ? 1 : 0; k < number.size(); ++k) {
    if (!IsNumberBlank(number[k])) compact.push_back(number[k]);
  }
  return ConvertDecimal(compact);
}

std::optional<double> ParseLocaleNumber(std::string_view text, std::string_view sep) {
  // Around a whole locale number only spaces and tabs count as blanks.
  auto isBoxBlank = [](char c) { return c == ' ' || c == '\t'; };
  std::size_t i = 0;
  const std::size_t size = text.size();
  while (i < size && isBoxBlank(text[i])) ++i;
  std::string number;
  number.reserve(size);
  if (i < size && (text[i] == '+' || text[i] == '-')) {
    if (text[i] == '-') number.push_back('-');
    ++i;
  }
  bool anyDigit = false;
  bool seenSeparator = false;
  while (i < size) {
    if (IsDigit(text[i])) {
      anyDigit = true;
      number.push_back(text[i++]);
    } else if (!seenSeparator && !sep.empty() && text.substr(i, sep.size()) == sep) {
      seenSeparator = true;
      number.push_back('.');
      i += sep.size();
    } else {
      break;
    }
  }
  if (!anyDigit) return std::nullopt;
  if (i < size && (text[i] == 'E' || text[i] == 'e')) {
    number.push_back('e');
    ++i;
    if (i < size && (text[i] == '+' || text[i] == '-')) number.push_back(text[i++]);
    bool expDigit = false;
    while (i < size && IsDigit(text[i])) {
      expDigit = true;
      number.push_back(text[i++]);
    }
    if (!expDigit) return std::nullopt;
  }
  while (i < size && isBoxBlank(text[i])) ++i;
  if (i != size) return std::nullopt;
  return ConvertDecimal(number);
}

std::string FormatSignedNumber(double x) {
  std::string out;
  AppendNumber(out, x, true, true, ".");
  return out;
}

void AppendSignedNumber(std::string& out, double x, bool blankBeforeNonNegative) {
  AppendNumber(out, x, true, blankBeforeNonNegative, ".");
}

char* WriteSignedNumber(char* p, double x, bool blankBeforeNonNegative) {
  if (WriteWholeNumber(p, x, blankBeforeNonNegative)) return p;
  std::string text;
  AppendSignedNumber(text, x, blankBeforeNonNegative);
  std::memcpy(p, text.data(), text.size());
  return p + text.size();
}

std::string FormatLocaleNumber(double x, std::string_view sep) {
  std::string out;
  AppendNumber(out, x, false, false, sep);
  return out;
}

double RoundHalfEven(double x, int n) {
  if (!std::isfinite(x)) return x;
  const ScaledDecimal r = ScaleAndRound(std::fabs(x), n);
  double magnitude;
  if (r.exact && r.q < kTwo53) {
    // Both operands are exact doubles, so the one division rounds correctly.
    magnitude = static_cast<double>(static_cast<std::uint64_t>(r.q)) / static_cast<double>(kPow10[n]);
  } else if (r.exact) {
    char digits[48];
    const int len = U128Digits(r.q, digits);
    std::string text(digits, static_cast<std::size_t>(len));
    text += "e-" + std::to_string(n);
    magnitude = ConvertDecimal(text);
  } else if (n >= static_cast<int>(kPow10.size())) {
    // Far more decimals than a double holds beyond its point only for tiny
    // values; round through the exact fixed form.
    std::string buf(static_cast<std::size_t>(n) + 400, '\0');
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), std::fabs(x),
                                   std::chars_format::fixed, n);
    magnitude = ConvertDecimal(std::string_view(buf.data(), static_cast<std::size_t>(res.ptr - buf.data())));
  } else {
    // Large integers: already whole, nothing to round.
    magnitude = std::fabs(x);
  }
  return std::signbit(x) ? -magnitude : magnitude;
}

namespace {

// The eight decimal digits of v < 10^8 as one word, the first digit in its
// lowest byte, each byte 0-9: halves, quarters and eighths of the digits split
// in all lanes at once by multiplying with reciprocals that are exact there.
[[gnu::always_inline]] inline std::uint64_t EightDigitBytes(std::uint64_t v) {
  std::uint64_t x = (v / 10000) | ((v % 10000) << 32);
  std::uint64_t q = ((x * 10486) >> 20) & 0x0000007F0000007FULL;  // lanes < 10^4: / 100
  x = q | ((x - q * 100) << 16);
  q = ((x * 103) >> 10) & 0x000F000F000F000FULL;  // lanes < 100: / 10
  return q | ((x - q * 10) << 8);
}

// The same for v < 10^4 in the word's four low bytes (one split fewer).
[[gnu::always_inline]] inline std::uint64_t FourDigitBytes(std::uint64_t v) {
  const std::uint64_t hundreds = (v * 5243) >> 19;  // v / 100 for v < 43699
  std::uint64_t x = hundreds | ((v - hundreds * 100) << 16);
  const std::uint64_t q = ((x * 103) >> 10) & 0x000F000FULL;  // lanes < 100: / 10
  return q | ((x - q * 10) << 8);
}

constexpr std::uint64_t kAsciiZeros = 0x3030303030303030ULL;

// Writes the signed form of q units of 10^-n (0 < q < 10^15) at t: the whole
// part (none below 1), then the decimals without their trailing zeros.
// Returns the text's end; whole words are stored up to 8 bytes past it.
[[gnu::always_inline]] inline char* WriteUnitsOf(char* t, std::uint64_t q, int n, bool negative, bool blank) {
  if (negative) {
    *t++ = '-';
  } else if (blank) {
    *t++ = ' ';
  }
  const std::uint64_t whole = q / kPow10[static_cast<std::size_t>(n)];
  const std::uint64_t decimals = q - whole * kPow10[static_cast<std::size_t>(n)];
  if constexpr (std::endian::native == std::endian::little) {
    if (whole < 100000000 && n <= 8) {
      if (whole < 100) {
        // Degrees and other small whole parts: one or two digits.
        if (whole >= 10) {
          std::memcpy(t, &kDigitPairs[static_cast<std::size_t>(whole) * 2], 2);
          t += 2;
        } else if (whole != 0) {
          *t++ = static_cast<char>('0' + whole);
        }
      } else {
        // The word's leading zero digits, its lowest zero bytes, shifted out:
        // the digits, then zero bytes.
        const std::uint64_t digits = EightDigitBytes(whole);
        const int zeros = std::countr_zero(digits) & ~7;
        const std::uint64_t w = (digits | kAsciiZeros) >> zeros;
        std::memcpy(t, &w, 8);
        t += 8 - zeros / 8;
      }
      // The n decimals in the word's low bytes; the zero bytes above them
      // are the padding and the decimals' trailing zeros.
      const std::uint64_t digits = n == 0  ? 0
                                   : n <= 4 ? FourDigitBytes(decimals) >> (8 * (4 - n))
                                            : EightDigitBytes(decimals) >> (8 * (8 - n));
      if (digits != 0) {
        *t = '.';
        const std::uint64_t w = digits | kAsciiZeros;
        std::memcpy(t + 1, &w, 8);
        t += 1 + (8 - std::countl_zero(digits) / 8);
      }
      return t;
    }
  }
  if (whole != 0) t += U64Digits(whole, t);
  if (decimals != 0) {
    *t = '.';
    char* d = t + 1 + n;
    std::uint64_t v = decimals;
    for (t = d; t > d - n; v /= 10) *--t = static_cast<char>('0' + v % 10);
    t = d;
    while (*(t - 1) == '0') --t;
  }
  return t;
}

// One body for each common count of decimals, whose divisions by 10^n the
// compiler makes multiplications.
char* WriteUnits(char* t, std::uint64_t q, int n, bool negative, bool blank) {
  switch (n) {
    case 1: return WriteUnitsOf(t, q, 1, negative, blank);
    case 2: return WriteUnitsOf(t, q, 2, negative, blank);
    case 3: return WriteUnitsOf(t, q, 3, negative, blank);
    case 4: return WriteUnitsOf(t, q, 4, negative, blank);
    case 5: return WriteUnitsOf(t, q, 5, negative, blank);
    case 6: return WriteUnitsOf(t, q, 6, negative, blank);
    case 7: return WriteUnitsOf(t, q, 7, negative, blank);
    case 8: return WriteUnitsOf(t, q, 8, negative, blank);
    default: return WriteUnitsOf(t, q, n, negative, blank);
  }
}

void AppendUnits(std::string& out, std::uint64_t q, int n, bool negative, bool blank) {
  char text[64];
  out.append(text, static_cast<std::size_t>(WriteUnits(text, q, n, negative, blank) - text));
}

// |x| rounded to n decimals as units of 10^-n, as ScaleAndRound gives it, for
// most values in a few operations: y = |x| * 10^n in one rounding is off the
// exact product by at most half an ulp of y, and y * 2^-52 is at least an
// ulp. Farther than that from a midpoint between two integers, the exact
// product rounds to the integer nearest y. False near midpoints (and ties)
// and outside the range, for the exact route.
bool QuickUnits(double a, int n, std::uint64_t& q) {
  if (!(a < 1e15) || n < 0 || n > 22) return false;
  const double y = a * kExactPow10[static_cast<std::size_t>(n)];
  if (!(y < 0x1p52)) return false;
  const auto f = static_cast<std::uint64_t>(y);
  const double frac = y - static_cast<double>(f);
  if (!(std::fabs(frac - 0.5) > y * 0x1p-52)) return false;
  q = f + (frac > 0.5 ? 1 : 0);
  return true;
}

// The quick route of AppendSignedRounded at p (p moved past the text); false,
// with nothing written, where it does not apply.
bool WriteQuickRounded(char*& p, double x, int n, bool blank) {
  std::uint64_t q;
  if (!(n <= 15 && QuickUnits(std::fabs(x), n, q) && q < kPow10[15])) return false;
  if (q != 0) {
    p = WriteUnits(p, q, n, std::signbit(x), blank);
  } else {
    if (blank) *p++ = ' ';
    *p++ = '0';
  }
  return true;
}

}  // namespace

void AppendSignedRounded(std::string& out, double x, int n, bool blankBeforeNonNegative) {
  char text[64];
  if (char* end = text; WriteQuickRounded(end, x, n, blankBeforeNonNegative)) {
    out.append(text, static_cast<std::size_t>(end - text));
    return;
  }
  if (std::isfinite(x)) {
    const ScaledDecimal r = ScaleAndRound(std::fabs(x), n);
    // A decimal of at most 15 significant digits survives the trip to the
    // nearest double and back at 15 digits, so its digits are the text.
    if (r.exact && r.q < kPow10[15]) {
      if (r.q == 0) {
        out.append(blankBeforeNonNegative ? " 0" : "0");
        return;
      }
      AppendUnits(out, static_cast<std::uint64_t>(r.q), n, std::signbit(x), blankBeforeNonNegative);
      return;
    }
  }
  AppendSignedNumber(out, RoundHalfEven(x, n), blankBeforeNonNegative);
}

char* WriteSignedRounded(char* p, double x, int n, bool blankBeforeNonNegative) {
  if (WriteQuickRounded(p, x, n, blankBeforeNonNegative)) return p;
  std::string text;
  AppendSignedRounded(text, x, n, blankBeforeNonNegative);
  std::memcpy(p, text.data(), text.size());
  return p + text.size();
}

void AppendFixedDecimals(std::string& out, double x, int n, bool decimalComma) {
  // As every other number text writes it, on every face.
  if (std::isnan(x)) {
    out.append("NaN");
    return;
  }
  if (std::isfinite(x) && n >= 1 && n < static_cast<int>(kPow10.size())) {
    // Exactly as the general route below rounds, without it: the rounded
    // units of 10^-n, then whole part and n decimals.
    std::uint64_t q = 0;
    bool have = QuickUnits(std::fabs(x), n, q);
    if (!have) {
      const ScaledDecimal r = ScaleAndRound(std::fabs(x), n);
      have = r.exact && r.q < kPow10[18];
      q = static_cast<std::uint64_t>(r.q);
    }
    if (have) {
      char text[48];
      char* t = text;
      if (q != 0 && std::signbit(x)) *t++ = '-';
      t += U64Digits(q / kPow10[static_cast<std::size_t>(n)], t);
      *t++ = decimalComma ? ',' : '.';
      const std::uint64_t decimals = q % kPow10[static_cast<std::size_t>(n)];
      for (int i = DigitCount(decimals); i < n; ++i) *t++ = '0';
      t += U64Digits(decimals, t);
      out.append(text, static_cast<std::size_t>(t - text));
      return;
    }
  }
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, n);
  std::string_view text(buf, static_cast<std::size_t>(r.ptr - buf));
  if (!text.empty() && text.front() == '-' && text.find_first_not_of("-0.") == std::string_view::npos) {
    text.remove_prefix(1);
  }
  const std::size_t at = out.size();
  out.append(text);
  if (decimalComma) {
    for (std::size_t i = at; i < out.size(); ++i) {
      if (out[i] == '.') out[i] = ',';
    }
  }
}

}  // namespace tarvola::textformat
