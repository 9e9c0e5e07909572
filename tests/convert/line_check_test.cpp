// The strict forms the run report holds fields to, and the hemisphere letters.
#include <gtest/gtest.h>

#include <cmath>

#include "convert/line_check.h"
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

}  // namespace
}  // namespace tarvola::convert
