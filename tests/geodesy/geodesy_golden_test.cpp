// Every golden geodesy case, compared bit for bit.
#include <gtest/gtest.h>

#include "geodesy/geodesy.h"
#include "tests/support/bits.h"
#include "tests/support/golden.h"

namespace tarvola::geodesy {
namespace {

using tarvola::testing::GoldenRow;
using tarvola::testing::HexDouble;

// The empty fixture only ties the row type to the test, so each table row runs and fails as a case
// of its own.
class GeodesyGolden : public ::testing::TestWithParam<GoldenRow> {};

TEST_P(GeodesyGolden, MatchesBitForBit) {
  const GoldenRow& r = GetParam();
  const std::string& f = r.at("func");
  // The decimal columns serve only this failure message; the comparisons below use the values read
  // through HexDouble.
  SCOPED_TRACE(f + " " + r.at("in_dec") + " -> " + r.at("out_dec") + " [" + r.at("note") + "]");
  // Columns are read on demand, so a row needs only the inputs its function takes. In the same
  // way, out2 is read only for functions with two results.
  auto in = [&](const char* c) { return HexDouble(r.at(c)); };
  const double out1 = HexDouble(r.at("out1"));
  if (f == "DegToRad") {
    EXPECT_SAME_BITS(DegToRad(in("in1")), out1);
  } else if (f == "RadToDeg") {
    EXPECT_SAME_BITS(RadToDeg(in("in1")), out1);
  } else if (f == "UTMZoneOfLongitude") {
    EXPECT_SAME_BITS(UTMZoneOfLongitude(in("in1")), out1);
  } else if (f == "UTMCentralMeridian") {
    EXPECT_SAME_BITS(UTMCentralMeridian(in("in1")), out1);
  } else if (f == "ArcLengthOfMeridian") {
    EXPECT_SAME_BITS(ArcLengthOfMeridian(in("in1")), out1);
  } else if (f == "FootpointLatitude") {
    EXPECT_SAME_BITS(FootpointLatitude(in("in1")), out1);
  } else if (f == "MapLatLonToXY") {
    const MapXY m = MapLatLonToXY(in("in1"), in("in2"), in("in3"));
    EXPECT_SAME_BITS(m.xx, out1);
    EXPECT_SAME_BITS(m.yy, HexDouble(r.at("out2")));
  } else if (f == "LatLonToUTMXY") {
    const UTMXY u = LatLonToUTMXY(in("in1"), in("in2"), in("in3"));
    EXPECT_SAME_BITS(u.xxx, out1);
    EXPECT_SAME_BITS(u.yyy, HexDouble(r.at("out2")));
  } else if (f == "MapXYToLatLon") {
    const MapLatLon m = MapXYToLatLon(in("in1"), in("in2"), in("in3"));
    EXPECT_SAME_BITS(m.latt, out1);
    EXPECT_SAME_BITS(m.longg, HexDouble(r.at("out2")));
  } else if (f == "UTMXYToLatLon") {
    // The fourth input is the southern hemisphere flag, compared as text: "1" is true and anything
    // else false.
    const LatLon g = UTMXYToLatLon(in("in1"), in("in2"), in("in3"), r.at("in4") == "1");
    EXPECT_SAME_BITS(g.lat, out1);
    EXPECT_SAME_BITS(g.lon, HexDouble(r.at("out2")));
  } else {
    // A function name that matches no branch fails here, so a misspelt row cannot pass without
    // being compared.
    FAIL() << "unknown function " << f;
  }
}

INSTANTIATE_TEST_SUITE_P(AllRows, GeodesyGolden,
                         ::testing::ValuesIn(tarvola::testing::ReadGoldenTable("geodesy.tsv")),
                         [](const auto& info) {
                           // Many rows share a function, and googletest wants unique names, so the
                           // row's index is added: a DegToRad row at index 3 becomes DegToRad_3.
                           return info.param.at("func") + "_" + std::to_string(info.index);
                         });

}  // namespace
}  // namespace tarvola::geodesy
