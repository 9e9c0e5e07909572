// The integer powers of the series against std::pow, bit for bit: random
// values over the series' ranges and far beyond, and the hard cases (exact
// powers and ties from values of few bits, powers of two, the edges of the
// fast range, zero, subnormal, huge, infinite and NaN values). The test
// command runs this under both of the C library's variants.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "geodesy/powers.h"
#include "tests/support/bits.h"

namespace tarvola::geodesy {
namespace {

// Both ways of taking the exact products, whatever this processor has.
void ExpectPowBits(double x) {
  for (const auto products : {PowersOf::Products::Best, PowersOf::Products::Split}) {
    const PowersOf p(x, 8, products), fromCube(x, 8, products, 3);
    // Side by side with another value, in either place.
    PowersOf asFirst, other, asSecond;
    PowersOf::Both(x, 0.75 - x * 1e-3, 8, asFirst, other, products);
    PowersOf::Both(0.3, x, 8, other, asSecond, products);
    for (int k = 2; k <= 8; ++k) {
      const double expected = std::pow(x, static_cast<double>(k));
      ASSERT_PRED2(tarvola::testing::SameBits, p.p[k], expected)
          << tarvola::testing::Hex(x) << " ^ " << k << (products == PowersOf::Products::Split ? " (split)" : "");
      ASSERT_PRED2(tarvola::testing::SameBits, asFirst.p[k], expected) << tarvola::testing::Hex(x) << " ^ " << k << " (first of both)";
      ASSERT_PRED2(tarvola::testing::SameBits, asSecond.p[k], expected) << tarvola::testing::Hex(x) << " ^ " << k << " (second of both)";
      if (k >= 3) {
        ASSERT_PRED2(tarvola::testing::SameBits, fromCube.p[k], expected) << tarvola::testing::Hex(x) << " ^ " << k;
      }
    }
  }
}

TEST(PowersOf, RandomValuesGiveThePowBits) {
  std::mt19937_64 rng(20261231);
  std::uniform_real_distribution<double> cosine(0.1, 1.0), angle(-0.2, 0.2), metres(-1e6, 1e6);
  std::uniform_int_distribution<int> exponent(-110, 110);
  for (int i = 0; i < 300000; ++i) {
    ExpectPowBits(cosine(rng));
    ExpectPowBits(angle(rng));
    ExpectPowBits(metres(rng));
    ExpectPowBits(std::ldexp(cosine(rng), exponent(rng)) * ((rng() & 1) ? 1 : -1));
  }
}

TEST(PowersOf, ExactPowersTiesAndEdgesGiveThePowBits) {
  // Values of few significant bits: their powers are exact, or ties, or
  // lie next to a midpoint.
  std::mt19937_64 rng(7);
  for (int bits = 1; bits <= 30; ++bits) {
    for (int i = 0; i < 2000; ++i) {
      const double m = static_cast<double>((rng() >> (64 - bits)) | 1);
      ExpectPowBits(std::ldexp(m, -bits + static_cast<int>(rng() % 9) - 4));
    }
  }
  const double inf = std::numeric_limits<double>::infinity();
  for (double x : {0.0, -0.0, 1.0, -1.0, 2.0, 0.5, 0x1p-100, 0x1p100, -0x1p100, 0x1.0000000000001p-100,
                   0x1.fffffffffffffp99, 0x1p-101, 0x1p101, 1.0 - 0x1p-53, 1.0 + 0x1p-52, 0x1p-1074, 0x1p-1022,
                   1e300, -1e300, inf, -inf, std::nan("")}) {
    ExpectPowBits(x);
  }
  // The exact route's lower range bound (2027-01-05): tiny values that are no
  // power of two, whose highest powers fall among the subnormals or to zero,
  // where the products' low parts lose bits: pow's, whichever route.
  for (double x : {0x1.5d3beb49a10c7p-136, -0x1.5d3beb49a10c7p-136, 0x1.5d3beb49a10c7p-134, 0x1.5d3beb49a10c7p-138}) {
    ExpectPowBits(x);
  }
}

// Where the test's margin lies: powers whose exact value is more than 0.43 ulp
// from the nearest double, found with the wider long double (its error, a few
// thousandths of an ulp here, only blurs the band).
TEST(PowersOf, PowersNextToTheMarginGiveThePowBits) {
  if (std::numeric_limits<long double>::digits < 64) GTEST_SKIP() << "no wider long double here";
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> cosine(0.1, 1.0), angle(-0.2, 0.2), metres(-1e6, 1e6);
  int checked = 0;
  for (int i = 0; i < 3000000 && checked < 30000; ++i) {
    const double x = i % 3 == 0 ? cosine(rng) : i % 3 == 1 ? angle(rng) : metres(rng);
    long double exact = x;
    for (int k = 2; k <= 8; ++k) {
      exact *= x;
      const double nearest = static_cast<double>(exact);
      const double ulp = std::nextafter(std::fabs(nearest), std::numeric_limits<double>::infinity()) - std::fabs(nearest);
      const long double off = std::fabs(exact - static_cast<long double>(nearest)) / ulp;
      if (off > 0.43L) {
        ExpectPowBits(x);
        ++checked;
        break;
      }
    }
  }
  EXPECT_GT(checked, 10000);
}

}  // namespace
}  // namespace tarvola::geodesy
