// The strict forms the run report holds fields to, and the hemisphere letters.
#include <gtest/gtest.h>

#include <cmath>

#include "convert/read/line_check.h"
#include "textformat/dms_text.h"
#include "textformat/number_text.h"
#include "tests/support/bits.h"

namespace tarvola::convert {
namespace {

using textformat::IsDmsText;
using textformat::IsPlainNumber;

TEST(FieldForms, PlainNumbersAndDmsTexts) {
  const struct { const char* text; bool plain; bool dms; } cases[] = {
      {"48", true, true},          {"-48.25", true, true},     {"+48", true, false},  // DMS takes no plus
      {".5", true, true},          {"5.", true, true},         {".", false, false},
      {"", false, false},          {"1e5", true, false},       {"1e", false, false},
      {"0x10", false, false},      {"NaN", false, false},      {"1 5", false, false},
      {"48-12-30.5", false, true}, {"48:12:30", false, true},  {"48-12.5", false, true},
      {"48.5-30", false, false},   // a fraction before the last part
      {"48-60", false, false},     {"48-12-60", false, false}, {"48-59-59.99", false, true},
      {"48-12-30-1", false, false}, {"48-", false, false},     {"48--12", false, false},
      {"48\xB0-12'-30\"", false, true},                        // code-page degree sign
      {"48\xC2\xB0-12\xE2\x80\xB2-30\xE2\x80\xB3", false, true},  // UTF-8 degree, prime, double prime
      {"48d-12'-30''", false, true},                           // d and two primes
      {"48\xB0" "12'30\"", false, false},                      // marks without separators
      {"48 12 30", false, false},  {"-48-12-30", false, true}, {"- 48", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsPlainNumber(c.text), c.plain) << c.text;
    EXPECT_EQ(IsDmsText(c.text), c.dms) << c.text;
  }
}

TEST(HemisphereLetters, OwnAxisGivesTheSignOtherAxisChangesNothing) {
  const struct { const char* text; Axis axis; bool dms; double value; bool badLetter; bool malformed; } cases[] = {
      {"33.5S", Axis::Latitude, false, -33.5, false, false},
      {"s33.5", Axis::Latitude, false, -33.5, false, false},
      {" 33.5 n ", Axis::Latitude, false, 33.5, false, false},   // trimmed, then the letter, then trimmed again
      {"-33.5N", Axis::Latitude, false, 33.5, true, false},      // the letter decides, the sign is flagged
      {"-33S", Axis::Latitude, false, -33, true, false},
      {"15.5W", Axis::Longitude, false, -15.5, false, false},
      {"N15.5", Axis::Longitude, false, 0, true, true},          // a latitude letter: read as today
      {"15.5N", Axis::Longitude, false, 15.5, true, true},
      {"33-52-09S", Axis::Latitude, true, -(33 + 52 / 60.0 + 9 / 3600.0), false, false},
      {"1e5E", Axis::Longitude, false, 1e5, false, false},       // the last E is the letter
      {"15.5X", Axis::Longitude, false, 15.5, false, true},
  };
  for (const auto& c : cases) {
    const GeoFieldRead r = ReadGeoField(c.text, c.axis, c.dms);
    EXPECT_DOUBLE_EQ(r.value, c.value) << c.text;
    EXPECT_EQ(r.badLetter, c.badLetter) << c.text;
    EXPECT_EQ(r.malformed, c.malformed) << c.text;
  }
  // Zero keeps its own sign whatever the letter.
  EXPECT_SAME_BITS(ReadGeoField("0W", Axis::Longitude, false).value, 0.0);
  EXPECT_SAME_BITS(ReadGeoField("-0N", Axis::Latitude, false).value, -0.0);
}

// The report's limits at each bound and just beyond it.
TEST(GridLimits, AtAndJustBeyondEachBound) {
  using K = FindingKind;
  const struct { double lon, lat; KindSet kinds; } geo[] = {
      {10, 84.0, 0},         {10, 84.0000001, Bit(K::OutsideUtm)},  {10, -80.0, 0},
      {10, -80.0000001, Bit(K::OutsideUtm)}, {10, 90.0, Bit(K::OutsideUtm)}, {10, 90.0000001, Bit(K::OutOfRange)},
      {179.9999999, 0, 0},   {-180.0, 0, 0},  // zones 60 and 1
      {180.0, 0, Bit(K::OutsideUtm)},        // zone 61
      {180.0000001, 0, Bit(K::OutOfRange)},
  };
  for (const auto& c : geo) {
    GeoFieldRead a, b;
    a.value = c.lon;
    b.value = c.lat;
    EXPECT_EQ(CheckGeoPair(a, b, false, K::NotANumber).check.kinds, c.kinds) << c.lon << ", " << c.lat;
  }
  const struct { double x, y, lat, lon, zone; KindSet kinds; } grid[] = {
      {100000.0, 5e6, 45, 15, 33, 0},        {99999.999, 5e6, 45, 15, 33, Bit(K::OutsideUtm)},
      {900000.0, 5e6, 45, 15, 33, 0},        {900000.001, 5e6, 45, 15, 33, Bit(K::OutsideUtm)},
      {5e5, 10000000.0, 45, 15, 33, 0},      {5e5, 10000000.001, 45, 15, 33, Bit(K::OutsideUtm)},
      {5e5, 0.0, 0, 15, 33, 0},              {5e5, -0.001, 0, 15, 33, Bit(K::OutsideUtm)},
      {5e5, 5e6, 45, 24.0, 33, 0},           // 9 degrees from zone 33's meridian (15)
      {5e5, 5e6, 45, 24.0000001, 33, Bit(K::OutsideUtm)},
      {5e5, 5e6, 45, 6.0, 33, 0},            {5e5, 5e6, 45, 5.9999999, 33, Bit(K::OutsideUtm)},
      {5e5, 5e6, 84.0, 15, 33, 0},           {5e5, 5e6, 84.0000001, 15, 33, Bit(K::OutsideUtm)},
  };
  for (const auto& c : grid) {
    LineCheck check;
    CheckUtmValues(check, c.x, c.y, c.zone, c.lat, c.lon);
    EXPECT_EQ(check.kinds, c.kinds) << c.x << ", " << c.y << ", " << c.lat << ", " << c.lon;
  }
  EXPECT_TRUE(IsGridZone(1) && IsGridZone(60));
  EXPECT_FALSE(IsGridZone(0) || IsGridZone(61) || IsGridZone(33.5));
}

}  // namespace
}  // namespace tarvola::convert
