// Properties of the projection that hold for any correct evaluation.
#include <gtest/gtest.h>

#include <cmath>

#include "geodesy/geodesy.h"
#include "tests/support/bits.h"

namespace tarvola::geodesy {
namespace {

TEST(Constants, ShortPiIsTheFifteenDigitDecimal) {
  EXPECT_EQ(std::bit_cast<std::uint64_t>(Pi), 0x400921FB54442D11u);
  EXPECT_SAME_BITS(DegToRad(180.0), Pi);
  EXPECT_SAME_BITS(RadToDeg(Pi), 180.0);
}

TEST(ZoneRule, EdgesBelongToTheZoneEastOfThem) {
  const struct { double lon, zone; } cases[] = {
      {-180, 1}, {-6, 30}, {0, 31}, {6, 32}, {180, 61}, {-181, 0}, {-187, -1}, {102, 48}, {101.9999999, 47},
  };
  for (const auto& c : cases) EXPECT_EQ(UTMZoneOfLongitude(c.lon), c.zone) << c.lon;
}

TEST(ZoneRule, CentralMeridianMatchesTheDegreeLongitudeExactly) {
  for (int zone = 0; zone <= 61; ++zone) {
    EXPECT_SAME_BITS(UTMCentralMeridian(zone), DegToRad(-183.0 + 6.0 * zone));
  }
  EXPECT_SAME_BITS(UTMCentralMeridian(31.5), DegToRad(6.0));
}

TEST(Forward, CentralMeridianOnTheEquatorIsTheFalseOrigin) {
  for (int zone = 1; zone <= 60; ++zone) {
    const UTMXY u = LatLonToUTMXY(0.0, DegToRad(-183.0 + 6.0 * zone), zone);
    EXPECT_SAME_BITS(u.xxx, 500000.0);
    EXPECT_SAME_BITS(u.yyy, 0.0);
    const UTMXY s = LatLonToUTMXY(-0.0, DegToRad(-183.0 + 6.0 * zone), zone);
    EXPECT_EQ(s.yyy, 0.0) << "a zero northing never gets the false northing";
  }
}

TEST(Forward, SouthernMirrorKeepsEastingAndComplementsNorthing) {
  const double lon = DegToRad(17.3);
  const UTMXY north = LatLonToUTMXY(DegToRad(33.25), lon, 33);
  const UTMXY south = LatLonToUTMXY(DegToRad(-33.25), lon, 33);
  EXPECT_SAME_BITS(south.xxx, north.xxx);
  EXPECT_SAME_BITS(south.yyy, -north.yyy + 10000000.0);
}

TEST(Series, ArcAndFootpointAreOddAndZeroAtTheEquator) {
  EXPECT_SAME_BITS(ArcLengthOfMeridian(0.0), 0.0);
  EXPECT_SAME_BITS(FootpointLatitude(0.0), 0.0);
  for (double phi : {0.1, 0.7, 1.2}) {
    EXPECT_SAME_BITS(ArcLengthOfMeridian(-phi), -ArcLengthOfMeridian(phi));
    // Radians: 1e-11 is about 0.06 mm along the meridian.
    EXPECT_NEAR(FootpointLatitude(ArcLengthOfMeridian(phi)), phi, 1e-11);
  }
}

TEST(Inverse, FalseOriginAndHemisphereFlag) {
  const LatLon a = UTMXYToLatLon(500000.0, 0.0, 48, false);
  EXPECT_SAME_BITS(a.lat, 0.0);
  EXPECT_SAME_BITS(a.lon, UTMCentralMeridian(48));
  const LatLon b = UTMXYToLatLon(500000.0, 10000000.0, 48, true);
  EXPECT_SAME_BITS(b.lat, a.lat);
  EXPECT_SAME_BITS(b.lon, a.lon);
  EXPECT_SAME_BITS(UTMXYToLatLon(712345.0, 0.0, 48, false).lat, 0.0);
  EXPECT_LT(UTMXYToLatLon(400000.0, 6000000.0, 33, true).lat, 0.0);
  EXPECT_GT(UTMXYToLatLon(400000.0, 6000000.0, 33, false).lat, 0.0);
}

// Forward then inverse inside a zone returns the point up to the truncation of
// the series: well under a millimetre, here 1e-9 degrees (about 0.1 mm). Every
// zone, out to its edges, 3 degrees either side of its central meridian.
TEST(RoundTrip, ForwardThenInverseInsideEveryZone) {
  for (int zone = 1; zone <= 60; ++zone) {
    const double centralDeg = -183.0 + 6.0 * zone;
    for (double latDeg = -79.5; latDeg <= 84.0; latDeg += 6.1) {
      for (double off : {-3.0, -2.9, -1.3, 0.0, 0.4, 2.2, 3.0}) {
        const double lonDeg = centralDeg + off;
        const UTMXY u = LatLonToUTMXY(DegToRad(latDeg), DegToRad(lonDeg), zone);
        const LatLon g = UTMXYToLatLon(u.xxx, u.yyy, zone, latDeg < 0);
        EXPECT_NEAR(RadToDeg(g.lat), latDeg, 1e-9) << latDeg << "," << lonDeg;
        EXPECT_NEAR(RadToDeg(g.lon), lonDeg, 1e-9) << latDeg << "," << lonDeg;
      }
    }
  }
}

// The exception zones at their corners: each latitude interval and each
// longitude interval holds its lower bound and not its upper one, except
// Svalbard's latitude, which holds 84.
TEST(ZoneRule, TheNorwayAndSvalbardExceptionsAtTheirCorners) {
  const struct { double lat, lon, zone; } cases[] = {
      {56.0, 3.0, 32},     {56.0, 2.999999, 31}, {55.999999, 3.0, 31}, {63.999999, 11.999999, 32},
      {64.0, 5.0, 31},     {60.0, 12.0, 33},     {60.0, 6.5, 32},
      {72.0, 0.0, 31},     {71.999999, 5.0, 31}, {72.0, -0.000001, 30}, {84.0, 8.999999, 31},
      {84.000001, 5.0, 31}, {78.0, 9.0, 33},    {78.0, 20.999999, 33}, {78.0, 21.0, 35},
      {78.0, 32.999999, 35}, {78.0, 33.0, 37},  {78.0, 41.999999, 37}, {78.0, 42.0, 38},
      {78.0, 11.0, 33},    {-60.0, 5.0, 31},     {72.0, 10.0, 33},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UTMZoneWithExceptions(c.lat, c.lon), c.zone) << c.lat << ", " << c.lon;
  }
}

}  // namespace
}  // namespace tarvola::geodesy
