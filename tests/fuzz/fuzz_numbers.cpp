// Fuzzes the number readers. Besides surviving any bytes, checks that
//  - a finite value's FormatSignedNumber text reads back to the value rounded
//    to 15 significant digits;
//  - whatever ParseLocaleNumber accepts, ParseLeadingNumber reads the same
//    (with the separator written as "."), since the locale grammar is the
//    stricter of the two;
//  - a plain decimal reads as strtod reads it.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <system_error>
#include <string>
#include <string_view>

#include "tests/fuzz/fuzz_check.h"
#include "textformat/number_text.h"

namespace {

using namespace tarvola::textformat;

bool Same(double a, double b) { return (a != a && b != b) || std::memcmp(&a, &b, sizeof a) == 0; }

double RoundTo15Digits(double v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
  double back = 0;
  // Near the top of the range the 15-digit value lies beyond the largest
  // double: it is an overflow, and from_chars leaves back untouched.
  if (std::from_chars(buf, r.ptr, back).ec == std::errc::result_out_of_range) {
    back = std::copysign(std::numeric_limits<double>::infinity(), v);
  }
  return back;
}

void CheckFormatReadsBack(double v) {
  if (!std::isfinite(v)) return;
  const std::string text = FormatSignedNumber(v);
  Require(text.size() <= kMaxSignedNumberText, "text within its bound");
  const double back = ParseLeadingNumber(text);
  const double expected = RoundTo15Digits(v);
  // Minus zero is written " 0" and reads back as plus zero.
  Require(Same(back, expected) || (v == 0 && back == 0), "FormatSignedNumber text reads back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const double leading = ParseLeadingNumber(text);
  CheckFormatReadsBack(leading);

  if (size >= 8) {
    double raw;
    std::memcpy(&raw, data, 8);
    CheckFormatReadsBack(raw);
    for (int n : {0, 3, 4, 7}) {
      std::string fast;
      AppendSignedRounded(fast, raw, n);
      Require(fast == FormatSignedNumber(RoundHalfEven(raw, n)), "batch number text equals the general one");
    }
  }

  // A plain decimal (optional "-", digits, at most one point) reads as
  // strtod reads it, whichever route it takes.
  if (IsPlainNumber(text) && text.find_first_of("eE+") == std::string_view::npos) {
    const std::string copy(text);
    Require(Same(leading, std::strtod(copy.c_str(), nullptr)), "a plain decimal reads as strtod reads it");
  }

  for (const std::string_view sep : {std::string_view("."), std::string_view(",")}) {
    const auto v = ParseLocaleNumber(text, sep);
    if (!v) continue;
    std::string dotted(text);
    const std::size_t at = dotted.find(sep);
    if (sep == "," && at != std::string::npos) dotted[at] = '.';
    Require(Same(*v, ParseLeadingNumber(dotted)), "locale number agrees with the leading number");
    (void)FormatLocaleNumber(*v, sep);
  }
  return 0;
}
