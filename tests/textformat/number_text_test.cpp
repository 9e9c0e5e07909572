// Number texts beyond the golden rows: ties, range limits, non-finite values
// and the fast batch formatting path against the general one.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "tests/support/bits.h"
#include "textformat/digit_run.h"
#include "textformat/dms_text.h"
#include "textformat/number_text.h"

namespace tarvola::textformat {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// 2.675 is stored as 2.67499999999999982..., below the tie, so it rounds down;
// 9007199254740993 is not a double (it reads as 2^53), and an integer that large
// has no decimals to round.
TEST(RoundHalfEven, ExactTiesGoToEvenAndNearTiesFollowTheBinaryValue) {
  const struct { double x; int n; double expected; } cases[] = {
      {0.125, 2, 0.12}, {0.375, 2, 0.38}, {2.675, 2, 2.67}, {2.5, 0, 2.0}, {3.5, 0, 4.0},
      {-2.5, 0, -2.0}, {1.0005, 3, 1.0}, {500000.00005, 4, 500000.0}, {1e300, 7, 1e300},
      {9007199254740993.0, 3, 9007199254740993.0}, {123456789.123456789, 7, 123456789.1234568},
      {5e-324, 7, 0.0},
  };
  for (const auto& c : cases) EXPECT_SAME_BITS(RoundHalfEven(c.x, c.n), c.expected) << c.x << " n=" << c.n;
  EXPECT_SAME_BITS(RoundHalfEven(-0.0001, 3), -0.0);
  EXPECT_TRUE(std::isnan(RoundHalfEven(std::nan(""), 3)));
  EXPECT_SAME_BITS(RoundHalfEven(-kInf, 3), -kInf);
}

TEST(ParseLeadingNumber, OutOfRangeAndHugeTexts) {
  EXPECT_SAME_BITS(ParseLeadingNumber("1e400"), kInf);
  EXPECT_SAME_BITS(ParseLeadingNumber("-1e400"), -kInf);
  EXPECT_SAME_BITS(ParseLeadingNumber("1e-400"), 0.0);
  EXPECT_SAME_BITS(ParseLeadingNumber("-1e-400"), -0.0);
  EXPECT_SAME_BITS(ParseLeadingNumber("1e-320"), 1e-320);
  EXPECT_SAME_BITS(ParseLeadingNumber("1e99999999999999999999999"), kInf);
  EXPECT_SAME_BITS(ParseLeadingNumber("0.000e99999"), 0.0);
  EXPECT_SAME_BITS(ParseLeadingNumber(std::string(400, '9')), kInf);
  EXPECT_SAME_BITS(ParseLeadingNumber("0." + std::string(400, '0') + "1"), 0.0);
  EXPECT_SAME_BITS(ParseLeadingNumber("+ 1 2 . 5 e + 1"), 125.0);
  EXPECT_SAME_BITS(ParseLeadingNumber("Inf"), 0.0);
}

// Plain decimals of up to 15 digits take a quicker route than longer or
// other texts: both must read every text as strtod rounds it.
TEST(ParseLeadingNumber, PlainDecimalsReadAsStrtodReadsThem) {
  std::mt19937_64 rng(20261231);
  auto check = [](const std::string& t) {
    ASSERT_PRED2(tarvola::testing::SameBits, ParseLeadingNumber(t), std::strtod(t.c_str(), nullptr)) << t;
  };
  for (int i = 0; i < 300000; ++i) {
    const int digits = 1 + static_cast<int>(rng() % 18);  // across the 15-digit edge
    const int point = static_cast<int>(rng() % (digits + 2)) - 1;  // -1: none
    std::string t = (rng() & 1) ? "-" : "";
    for (int d = 0; d < digits; ++d) {
      if (d == point) t += '.';
      t += static_cast<char>('0' + rng() % 10);
    }
    if (point == digits) t += '.';
    check(t);
  }
  for (const char* t : {"0", "-0", "-0.000", ".5", "5.", "999999999999999", "9999999999999999", "0.1",
                        "-123456789012345", "1234567.89012345", "0.0000000000000000000001", "00000000000000012.5"}) {
    check(t);
  }
}

// The eight-at-a-time digit reader against one digit at a time: every run
// length, every byte after it (or the text's end), at every place in a text
// with bytes before it, so that both of its word reads and its tail meet
// each case.
TEST(ReadDigitRun, AsOneDigitAtATime) {
  std::mt19937_64 rng(1);
  for (int before = 0; before < 9; ++before) {
    for (int run = 0; run <= 20; ++run) {
      for (int next = -1; next < 256; ++next) {
        if (next >= '0' && next <= '9') continue;
        std::string text(static_cast<std::size_t>(before), 'x');
        for (int d = 0; d < run; ++d) text += static_cast<char>('0' + rng() % 10);
        if (next >= 0) text += static_cast<char>(next);
        for (int after = 0; after < 3 && next >= 0; ++after) text += static_cast<char>('0' + rng() % 10);
        const char* const b = text.data();
        const char* const e = b + text.size();
        std::uint64_t want = 7, got = 7;
        const char* q = b + before;
        while (q != e && *q >= '0' && *q <= '9') want = want * 10 + static_cast<unsigned>(*q++ - '0');
        const char* const at = tarvola::textformat::ReadDigitRun(b, b + before, e, got);
        ASSERT_EQ(at - b, q - b) << "before " << before << ", run " << run << ", next " << next;
        ASSERT_EQ(got, want) << "before " << before << ", run " << run << ", next " << next;
      }
    }
  }
}

TEST(ParseLocaleNumber, SeparatorsSignsAndRange) {
  EXPECT_SAME_BITS(*ParseLocaleNumber(" -4,8\t", ","), -4.8);
  EXPECT_FALSE(ParseLocaleNumber("- 4,8", ",").has_value());
  EXPECT_SAME_BITS(*ParseLocaleNumber("+2.5E+1", "."), 25.0);
  EXPECT_SAME_BITS(*ParseLocaleNumber("4\xd9\xab" "8", "\xd9\xab"), 4.8);  // Arabic decimal separator
  EXPECT_SAME_BITS(*ParseLocaleNumber("1e400", "."), kInf);
  for (const char* bad : {".", "1.2.3", "1e", "1e+", "--1", "1 000", "inf", "nan", "0x10", "4,8"}) {
    EXPECT_FALSE(ParseLocaleNumber(bad, ".").has_value()) << bad;
  }
}

TEST(FormatNumbers, NonFiniteAndExtremeValues) {
  EXPECT_EQ(FormatSignedNumber(kInf), " Inf");
  EXPECT_EQ(FormatSignedNumber(-kInf), "-Inf");
  EXPECT_EQ(FormatSignedNumber(std::nan("")), " NaN");
  EXPECT_EQ(FormatLocaleNumber(kInf, ","), "Inf");
  EXPECT_EQ(FormatLocaleNumber(-kInf, ","), "-Inf");
  EXPECT_EQ(FormatLocaleNumber(std::nan(""), ","), "NaN");
  EXPECT_EQ(FormatSignedNumber(0.0000001), " .0000001");
  EXPECT_EQ(FormatSignedNumber(1e308), " 1" + std::string(308, '0'));
  EXPECT_EQ(FormatSignedNumber(5e-324), " ." + std::string(323, '0') + "494065645841247");
  EXPECT_LE(FormatSignedNumber(-5e-324).size(), kMaxSignedNumberText);
  EXPECT_EQ(FormatSignedNumber(1000000000000000.5), " 1000000000000000");
  EXPECT_EQ(FormatLocaleNumber(-0.25, "\xd9\xab"), "-0\xd9\xab" "25");
}

// Found by fuzzing on 2026-12-31: the largest double has 15 significant digits
// 1.79769313486232e308, which is beyond the double range, so its text reads
// back as an overflow (infinity), not as the value itself.
TEST(FormatNumbers, LargestDoubleTextReadsBackAsOverflow) {
  const double max = std::numeric_limits<double>::max();
  EXPECT_EQ(FormatSignedNumber(-max), "-179769313486232" + std::string(294, '0'));
  EXPECT_SAME_BITS(ParseLeadingNumber(FormatSignedNumber(-max)), -kInf);
  EXPECT_SAME_BITS(ParseLeadingNumber(FormatSignedNumber(max)), kInf);
}

// The batch writes FormatSignedNumber(RoundHalfEven(x, n)) through a faster
// route; it must give the same bytes for every value.
TEST(AppendSignedRounded, SameTextAsTheGeneralRoute) {
  std::mt19937_64 rng(20261231);
  std::uniform_real_distribution<double> exponent(-12.0, 17.0);
  auto check = [](double x, int n) {
    std::string fast;
    AppendSignedRounded(fast, x, n);
    ASSERT_EQ(fast, FormatSignedNumber(RoundHalfEven(x, n))) << tarvola::testing::Hex(x) << " n=" << n;
  };
  for (int i = 0; i < 200000; ++i) {
    const double x = std::pow(10.0, exponent(rng)) * ((rng() & 1) ? 1 : -1);
    check(x, static_cast<int>(rng() % 8));
  }
  for (double x : {0.0, -0.0, 0.0005, -0.0005, 0.0015, 999999999999.9995, 1e15, 1e300, kInf, -kInf, std::nan("")}) {
    for (int n : {0, 3, 4, 7}) check(x, n);
  }
  // Where the rounding is decided: the doubles nearest a midpoint between two
  // units of 10^-n and a few ulps either side, and exact binary ties.
  for (int i = 0; i < 20000; ++i) {
    const int n = static_cast<int>(rng() % 10);
    const double units = static_cast<double>(rng() % 100000000000);
    double x = (units + 0.5) / std::pow(10.0, n);
    for (int step = 0; step < 4; ++step) x = std::nextafter(x, 0.0);
    for (int step = 0; step < 9; ++step, x = std::nextafter(x, kInf)) check((i & 1) ? -x : x, n);
    check(std::ldexp(static_cast<double>(2 * (rng() % 1000000) + 1), -static_cast<int>(1 + rng() % 20)), n);
  }
}

// Whole numbers (zones) are written straight; the text is the same as the
// 15 significant digits give, up to the largest whole number written so.
TEST(FormatSignedNumber, WholeNumbersAsTheirDigits) {
  const struct { double x; const char* text; } cases[] = {
      {33, " 33"}, {-12, "-12"}, {1, " 1"}, {60, " 60"}, {100000, " 100000"}, {-0.0, " 0"},
      {999999999999999, " 999999999999999"}, {1e15, " 1000000000000000"}, {33.5, " 33.5"},
      {1234567890123456, " 1234567890123460"}, {0.5, " .5"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatSignedNumber(c.x), c.text) << c.x;
    // Written in place as appended, with and without the blank.
    for (const bool blank : {true, false}) {
      char text[kMaxSignedNumberText];
      std::string appended;
      AppendSignedNumber(appended, c.x, blank);
      EXPECT_EQ(std::string(text, WriteSignedNumber(text, c.x, blank)), appended) << c.x;
    }
  }
  for (const double x : {kInf, -kInf, std::nan(""), -1e300, 0.001}) {
    char text[kMaxSignedNumberText];
    EXPECT_EQ(std::string(text, WriteSignedNumber(text, x)), FormatSignedNumber(x)) << x;
  }
  EXPECT_EQ(FormatLocaleNumber(-7, ","), "-7");
  // Each side of every power of ten, where the count of digits changes.
  for (std::uint64_t p = 1; p <= 100000000000000; p *= 10) {
    for (const std::uint64_t v : {p - 1, p, p + 1}) {
      if (v == 0) continue;
      EXPECT_EQ(FormatSignedNumber(static_cast<double>(v)), " " + std::to_string(v));
      char printed[40];
      std::snprintf(printed, sizeof printed, "%.3f", static_cast<double>(v) + 0.25);
      std::string fixed;
      tarvola::textformat::AppendFixedDecimals(fixed, static_cast<double>(v) + 0.25, 3, false);
      EXPECT_EQ(fixed, printed);
    }
  }
}

// Fixed decimals (the grid factors) take a quicker route than printf's; both
// round the exact binary value, ties to even.
TEST(AppendFixedDecimals, AsPrintfRoundsThem) {
  std::mt19937_64 rng(17);
  std::uniform_real_distribution<double> v(-5.0, 5.0);
  for (int i = 0; i < 200000; ++i) {
    const double x = i % 2 ? v(rng) : 0.9996 + v(rng) * 1e-4;
    const int n = 9 + i % 2;
    std::string fast;
    AppendFixedDecimals(fast, x, n);
    char expected[64];
    std::snprintf(expected, sizeof expected, "%.*f", n, x);
    ASSERT_EQ(fast, expected) << tarvola::testing::Hex(x);
  }
  // Next to midpoints between two units of 10^-n, and exact binary ties.
  for (int i = 0; i < 20000; ++i) {
    const int n = 1 + i % 10;
    double x = (static_cast<double>(rng() % 10000000) + 0.5) / std::pow(10.0, n);
    for (int step = 0; step < 4; ++step) x = std::nextafter(x, 0.0);
    const double tie = std::ldexp(static_cast<double>(2 * (rng() % 1000000) + 1), -static_cast<int>(1 + rng() % 20));
    for (int step = 0; step < 10; ++step, x = std::nextafter(x, 1e300)) {
      const double value = step == 9 ? tie : x;
      std::string fast;
      AppendFixedDecimals(fast, value, n);
      char expected[64];
      std::snprintf(expected, sizeof expected, "%.*f", n, value);
      ASSERT_EQ(fast, expected) << tarvola::testing::Hex(value) << " n=" << n;
    }
  }
  // A value that rounds to zero has no sign; the decimal comma; a value too
  // large for the quick route.
  const struct { double x; int n; bool comma; const char* text; } cases[] = {
      {0.0000000004, 9, false, "0.000000000"}, {-0.0000000004, 9, false, "0.000000000"},
      {-1.25, 2, true, "-1,25"}, {0.99974375868, 10, true, "0,9997437587"}, {1e20, 1, false, "100000000000000000000.0"},
  };
  for (const auto& c : cases) {
    std::string out;
    AppendFixedDecimals(out, c.x, c.n, c.comma);
    EXPECT_EQ(out, c.text) << c.x;
  }
}

TEST(DegreeMinuteSecond, NegativeAnglesReadBack) {
  EXPECT_EQ(DEGtoDMS(-33.5), "-33\xB0-30'-00\"");
  EXPECT_EQ(DEGtoDMS(-0.25), "-0\xB0-15'-00\"");
  EXPECT_SAME_BITS(DMStoDEG("-33\xB0-30'-00\""), -33.5);
  EXPECT_EQ(DEGtoDMS(kInf), " Inf");
  EXPECT_EQ(DEGtoDMS(-kInf), "-Inf");
  EXPECT_EQ(DEGtoDMS(std::nan("")), " NaN");
  // Seconds that round up to 60 carry into the minutes and degrees.
  EXPECT_EQ(DEGtoDMS(29.99999999), " 30\xB0-00'-00\"");
  EXPECT_EQ(DEGtoDMS(10.0 + 59.0 / 60 + 59.99996 / 3600), " 11\xB0-00'-00\"");
  // Seconds that round up to 10 or to 1 (9.99996 and 0.99996 before
  // rounding) get the leading zeros of what they become.
  const struct { double degrees; const char* text; } widths[] = {
      {12.0361111, " 12\xB0-02'-10\""}, {12.0336111, " 12\xB0-02'-01\""}, {-12.0361111, "-12\xB0-02'-10\""},
      {12.0360972, " 12\xB0-02'-09.9499\""}, {12.0002778, " 12\xB0-00'-01.0001\""},
  };
  for (const auto& c : widths) EXPECT_EQ(DEGtoDMS(c.degrees), c.text) << c.degrees;

  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> angle(-400.0, 400.0);
  for (int i = 0; i < 100000; ++i) {
    const double a = angle(rng);
    const std::string text = DEGtoDMS(a);
    ASSERT_NEAR(DMStoDEG(text), RoundHalfEven(a, 7), 0.00005 / 3600) << text;
  }
}

// A field is read in the same look that finds it plain: every length, sign
// and point place up to the vector's 16 bytes (with bytes after the field
// that are digits, to catch a read past its end), as strtod reads it, and
// texts that are no plain number are refused.
TEST(ReadPlainNumberWithin, AsStrtodReadsThemAndOnlyPlainOnes) {
  std::mt19937_64 rng(5);
  char buf[40];
  for (int i = 0; i < 200000; ++i) {
    const std::size_t size = 1 + rng() % 17;
    std::string text;
    const bool negative = rng() & 1;
    if (negative) text.push_back('-');
    while (text.size() < size) text.push_back(static_cast<char>('0' + rng() % 10));
    const std::size_t first = negative ? 1 : 0;
    if (rng() % 4 != 0 && size > first) text[first + rng() % (size - first)] = '.';
    std::memset(buf, '7', sizeof buf);
    std::memcpy(buf, text.data(), text.size());
    double value = -1;
    const bool plain = ReadPlainNumberWithin(std::string_view(buf, text.size()), buf + sizeof buf, value);
    ASSERT_EQ(plain, IsPlainNumber(text)) << text;
    if (plain) {
      ASSERT_PRED2(tarvola::testing::SameBits, value, std::strtod(text.c_str(), nullptr)) << text;
    }
  }
  for (const char* text : {"", "-", ".", "-.", "1.2.3", "1e5", "12a", " 1", "--1", "1-"}) {
    std::memset(buf, '7', sizeof buf);
    std::memcpy(buf, text, std::strlen(text));
    double value = 0;
    EXPECT_EQ(ReadPlainNumberWithin(std::string_view(buf, std::strlen(text)), buf + sizeof buf, value),
              IsPlainNumber(text)) << text;
  }
  double value = 0;
  EXPECT_TRUE(ReadPlainNumberWithin("+2.5", nullptr, value));
  EXPECT_EQ(value, 2.5);
}

}  // namespace
}  // namespace tarvola::textformat
