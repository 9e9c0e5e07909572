// Number <-> text conversions used by the window and the batch files.
//
// All of them work on byte strings, never consult the C locale and never throw.
// Rounding is always from the exact binary value of the double, ties to even.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarvola::textformat {

// The longest leading decimal number of text, blanks (space, tab, line feed)
// skipped anywhere: optional sign, digits, optional "." and digits, optional
// exponent (E or e, optional sign, digits). "." is the decimal point in every
// locale. No number gives 0; "inf" and "nan" are not numbers. Too large a
// number gives +-infinity, too small the nearest double (0 or a subnormal).
double ParseLeadingNumber(std::string_view text);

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

// IsPlainNumber for a field whose bytes up to readableEnd may be read: where
// 16 bytes can be read from its start, the common form (sign, digits, one
// point) is recognised in a few vector instructions, and anything else gets
// the exact check (also without readableEnd). This runs on every
// coordinate of every file.
inline bool IsPlainNumberWithin(std::string_view f, const char* readableEnd) {
#if defined(__SSE2__)
  if (f.size() <= 16 && readableEnd != nullptr && readableEnd - f.data() >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f.data()));
    const unsigned inField = f.size() == 16 ? 0xFFFFu : (1u << f.size()) - 1u;
    const auto mask = [inField](__m128i m) { return static_cast<unsigned>(_mm_movemask_epi8(m)) & inField; };
    const unsigned digits = mask(_mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('0' - 1)),
                                               _mm_cmplt_epi8(v, _mm_set1_epi8('9' + 1))));
    const unsigned points = mask(_mm_cmpeq_epi8(v, _mm_set1_epi8('.')));
    const unsigned sign =
        mask(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('-')), _mm_cmpeq_epi8(v, _mm_set1_epi8('+')))) & 1u;
    if ((digits | points | sign) == inField && digits != 0 && (points & (points - 1)) == 0) return true;
  }
#else
  (void)readableEnd;
#endif
  return IsPlainNumber(f);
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

// Appends FormatSignedNumber(x) to out, with or without its leading blank.
void AppendSignedNumber(std::string& out, double x, bool blankBeforeNonNegative = true);

}  // namespace tarvola::textformat
