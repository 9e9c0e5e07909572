// Number <-> text conversions used by the window and the batch files.
//
// All of them work on byte strings, never consult the C locale and never throw.
// Rounding is always from the exact binary value of the double, ties to even.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "textformat/digit_run.h"

namespace tarvola::textformat {

// The longest leading decimal number of text, blanks (space, tab, line feed)
// skipped anywhere: optional sign, digits, optional "." and digits, optional
// exponent (E or e, optional sign, digits). "." is the decimal point in every
// locale. No number gives 0; "inf" and "nan" are not numbers. Too large a
// number gives +-infinity, too small the nearest double (0 or a subnormal).
double ParseLeadingNumber(std::string_view text);

#if defined(__SSE2__)
// The value of a plain number of size bytes held in v (an optional "-" first,
// the point where points has its bit, if anywhere, digits elsewhere, at most
// 15 of them), as ParseLeadingNumber reads it: the digits are an exact integer
// and the power of ten an exact double, so their one quotient is the
// correctly rounded value.
inline double ReadShortPlainNumber(__m128i v, unsigned size, unsigned points, bool negative) {
  using digit_run::EightDigits;
  using digit_run::FirstDigits;
  const __m128i d = _mm_sub_epi8(v, _mm_set1_epi8('0'));
  std::uint64_t low = static_cast<std::uint64_t>(_mm_cvtsi128_si64(d));
  std::uint64_t high = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_srli_si128(d, 8)));
  unsigned count = size;
  // The sign and then the point taken out of the bytes, those after each
  // moved down one: the digits then run from the first byte.
  if (negative) {
    low = (low >> 8) | (high << 56);
    high >>= 8;
    --count;
  }
  unsigned decimals = 0;
  if (points != 0) {
    const unsigned point = static_cast<unsigned>(std::countr_zero(points)) - (negative ? 1 : 0);
    decimals = count - point - 1;
    --count;
    if (point < 8) {
      const std::uint64_t keep = (std::uint64_t{1} << (8 * point)) - 1;
      low = (low & keep) | ((low >> 8) & ~keep) | (high << 56);
      high >>= 8;
    } else {
      const std::uint64_t keep = point == 8 ? 0 : (std::uint64_t{1} << (8 * (point - 8))) - 1;
      high = (high & keep) | ((high >> 8) & ~keep);
    }
  }
  std::uint64_t m;
  if (count < 8) {
    m = count == 0 ? 0 : FirstDigits(low, count);
  } else {
    m = EightDigits(low);
    if (count > 8) m = m * digit_run::kPow10[count - 8] + FirstDigits(high, count - 8);
  }
  static constexpr double kExact[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const double value = static_cast<double>(m) / kExact[decimals];
  return negative ? -value : value;
}
#endif

inline bool IsDigitChar(char c) { return static_cast<unsigned char>(c - '0') < 10; }

// Exactly one number: [+-]?(d+(.d*)?|.d+)([eE][+-]?d+)?, nothing around it.
inline bool IsPlainNumber(std::string_view t) {
  // A plain pointer walk: this runs on every field of every file.
  const char* p = t.data();
  const char* const e = p + t.size();
  if (p != e && (*p == '+' || *p == '-')) ++p;
  const char* const start = p;
  while (p != e && IsDigitChar(*p)) ++p;
  std::size_t mantissaDigits = static_cast<std::size_t>(p - start);
  if (p != e && *p == '.') {
    const char* const fraction = ++p;
    while (p != e && IsDigitChar(*p)) ++p;
    mantissaDigits += static_cast<std::size_t>(p - fraction);
  }
  if (mantissaDigits == 0) return false;
  if (p == e) return true;
  if (*p != 'e' && *p != 'E') return false;
  ++p;
  if (p != e && (*p == '+' || *p == '-')) ++p;
  const char* const exponent = p;
  while (p != e && IsDigitChar(*p)) ++p;
  return p != exponent && p == e;
}

#if defined(__SSE2__)
// One vector look at a field of at most 16 bytes of which 16 may be read:
// whether it has the common plain form (a sign first, digits, at most one
// point), and where its point and a leading minus stand.
struct PlainLook {
  __m128i bytes;
  unsigned points;  // the point's bit, or 0
  bool plain;
};

inline bool LookAtField(std::string_view f, const char* readableEnd, PlainLook& look) {
  if (f.size() > 16 || readableEnd == nullptr || readableEnd - f.data() < 16) return false;
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f.data()));
  const unsigned inField = f.size() == 16 ? 0xFFFFu : (1u << f.size()) - 1u;
  const auto mask = [inField](__m128i m) { return static_cast<unsigned>(_mm_movemask_epi8(m)) & inField; };
  const unsigned digits = mask(_mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('0' - 1)),
                                             _mm_cmplt_epi8(v, _mm_set1_epi8('9' + 1))));
  const unsigned points = mask(_mm_cmpeq_epi8(v, _mm_set1_epi8('.')));
  const unsigned sign =
      mask(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('-')), _mm_cmpeq_epi8(v, _mm_set1_epi8('+')))) & 1u;
  look.bytes = v;
  look.points = points;
  look.plain = (digits | points | sign) == inField && digits != 0 && (points & (points - 1)) == 0;
  return true;
}
#endif

// IsPlainNumber for a field whose bytes up to readableEnd may be read: where
// 16 bytes can be read from its start, the common form (sign, digits, one
// point) is recognised in a few vector instructions, and anything else gets
// the exact check (also without readableEnd). This runs on every
// coordinate of every file.
inline bool IsPlainNumberWithin(std::string_view f, const char* readableEnd) {
#if defined(__SSE2__)
  if (PlainLook look; LookAtField(f, readableEnd, look) && look.plain) return true;
#else
  (void)readableEnd;
#endif
  return IsPlainNumber(f);
}

// IsPlainNumberWithin and, when it holds, ParseLeadingNumber: value is set and
// true returned for a plain number only. The common form (an optional "-",
// digits and one optional point, at most 15 digits, in a field whose 16 bytes
// may be read) is read from the one vector look that recognises it.
inline bool ReadPlainNumberWithin(std::string_view f, const char* readableEnd, double& value) {
#if defined(__SSE2__)
  if (PlainLook look; LookAtField(f, readableEnd, look) && look.plain) {
    if constexpr (std::endian::native == std::endian::little) {
      // The count of digits: the bytes less the sign and the point; a "+"
      // first takes the general reader.
      const bool minus = f.front() == '-';
      if (f.front() != '+' && f.size() - (minus ? 1 : 0) - (look.points != 0 ? 1 : 0) <= 15) {
        value = ReadShortPlainNumber(look.bytes, static_cast<unsigned>(f.size()), look.points, minus);
        return true;
      }
    }
    value = ParseLeadingNumber(f);
    return true;
  }
#else
  (void)readableEnd;
#endif
  // The look has been had (or cannot be): the exact check.
  if (!IsPlainNumber(f)) return false;
  value = ParseLeadingNumber(f);
  return true;
}

// The whole text as a number in the user's locale form: an optional sign,
// digits with at most one decimal separator sep (UTF-8, e.g. "," or "\u066b"),
// an optional exponent, and blanks around it all. Anything else, a group
// separator or a blank inside included, gives no value.
std::optional<double> ParseLocaleNumber(std::string_view text, std::string_view sep);

// " " or "-", then at most 15 significant digits in fixed notation, "." as the
// point, no zero before the point below 1, no trailing zeros, no bare point.
// Minus zero is written " 0"; non-finite values " Inf", "-Inf", " NaN".
std::string FormatSignedNumber(double x);

// As FormatSignedNumber but without the leading blank, with the zero before
// the point and the locale's decimal separator sep; "Inf", "-Inf", "NaN".
std::string FormatLocaleNumber(double x, std::string_view sep);

// x rounded to n decimal places (0 <= n), an exact tie going to the even digit.
// Non-finite values are returned unchanged.
double RoundHalfEven(double x, int n);

// x with exactly n decimals ("0.999743759", "-1.265859403"), rounded from its
// exact binary value, the zero before the point kept; "," as the mark with
// decimalComma. A value that rounds to zero has no sign.
void AppendFixedDecimals(std::string& out, double x, int n, bool decimalComma = false);

// Upper bound of the length of any FormatSignedNumber text. The longest is the
// smallest subnormal's: a sign, the point, 323 zeros and 15 digits, 340 bytes
// (the largest doubles need 310); the bound leaves a little room.
inline constexpr std::size_t kMaxSignedNumberText = 352;

// Appends FormatSignedNumber(RoundHalfEven(x, n)) to out, without building the
// intermediate double where that is provably the same text. Used by the batch
// loop, which writes millions of these. Without blankBeforeNonNegative the
// blank that starts a non-negative value's text is left out.
void AppendSignedRounded(std::string& out, double x, int n, bool blankBeforeNonNegative = true);

// AppendSignedRounded written at p, which has room for kMaxSignedNumberText
// bytes and 8 more (whole words are stored past the text); returns the
// text's end.
char* WriteSignedRounded(char* p, double x, int n, bool blankBeforeNonNegative = true);

// Appends FormatSignedNumber(x) to out, with or without its leading blank.
void AppendSignedNumber(std::string& out, double x, bool blankBeforeNonNegative = true);

// AppendSignedNumber written at p, which has room for kMaxSignedNumberText
// bytes; returns the text's end.
char* WriteSignedNumber(char* p, double x, bool blankBeforeNonNegative = true);

}  // namespace tarvola::textformat
