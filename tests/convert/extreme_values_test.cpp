// Extreme and hostile numbers through the single-point and batch paths: no
// crash, no hang, nothing undefined (the sanitizer build runs these), and
// every line still written by the same rules as ordinary values.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "convert/run/batch.h"
#include "convert/point/point.h"
#include "convert/read/line_check.h"
#include "geodesy/geodesy.h"
#include "geodesy/mgrs.h"
#include "tests/support/batch_result.h"
#include "tests/support/golden.h"
#include "tests/support/temp_dir.h"
#include "textformat/number_text.h"

namespace tarvola::convert {
namespace {

using namespace tarvola::geodesy;
using namespace tarvola::textformat;

const std::string kHuge = std::string(400, '9');

std::string Unblanked(std::string s) { return s[0] == ' ' ? s.substr(1) : s; }

// One geographic-file line as the rules compose it from the core operations.
std::string ExpectedUTMLine(const std::string& lon, const std::string& lat) {
  const double lonDeg = ParseLeadingNumber(lon);
  const double latDeg = ParseLeadingNumber(lat);
  const double zone = UTMZoneOfLongitude(lonDeg);
  const UTMXY u = LatLonToUTMXY(DegToRad(latDeg), DegToRad(lonDeg), zone);
  return Unblanked(FormatSignedNumber(zone)) + "," + Unblanked(FormatSignedNumber(RoundHalfEven(u.xxx, 3))) + "," +
         Unblanked(FormatSignedNumber(RoundHalfEven(u.yyy, 3))) + ",t";
}

TEST(ExtremeValues, GeographicPointsAndFiles) {
  const struct { std::string lon, lat; } cases[] = {
      {"1e308", "1e308"}, {"-1e308", "-1e308"}, {"1e-320", "1e-320"}, {kHuge, "0"},   {std::string("-").append(kHuge), kHuge},
      {"1e6", "45"},      {"-1e6", "-45"},      {"15", "90"},         {"15", "-90"}, {"15", "91"},
      {"15", "-135"},     {"-190", "10"},       {"180", "1e400"},     {"0", "-0"},
  };
  tarvola::testing::TempDir dir;
  std::string file, expected;
  for (const auto& c : cases) {
    const GeoToUTMPoint p = ConvertPointGeoToUTM(c.lon, c.lat, false, ".");
    EXPECT_EQ(p.zoneText, FormatLocaleNumber(UTMZoneOfLongitude(ParseLeadingNumber(c.lon)), ".")) << c.lon;
    EXPECT_FALSE(p.eastingText.empty());
    file += c.lon + "," + c.lat + ",t\n";
    expected += ExpectedUTMLine(c.lon, c.lat) + "\r\n";
  }
  tarvola::testing::WriteFileBytes(dir / "x.csv", file);
  const BatchResult r = ConvertFileGeoToUTM(dir / "x.csv", {}, {});
  ASSERT_TRUE(r) << tarvola::testing::Why(r);
  EXPECT_EQ(tarvola::testing::ReadFileBytes(r->outputPath), expected);
}

// The rest of a record is copied as it stands whatever its length: every
// length of a short piece, and records on either side of the length up to
// which a line is put together on the stack.
TEST(ExtremeValues, RecordTailsOfEveryLength) {
  tarvola::testing::TempDir dir;
  std::string file, expected;
  const std::string line = ExpectedUTMLine("13.4", "52.5");
  for (std::size_t n = 0; n < 700; n += n < 40 ? 1 : 37) {
    std::string tail;
    for (std::size_t k = 0; k < n; ++k) tail.push_back(static_cast<char>('a' + k % 26));
    file += "13.4,52.5," + tail + "\n";
    expected += line.substr(0, line.size() - 1) + tail + "\r\n";
  }
  tarvola::testing::WriteFileBytes(dir / "x.csv", file);
  const BatchResult r = ConvertFileGeoToUTM(dir / "x.csv", {}, {});
  ASSERT_TRUE(r) << tarvola::testing::Why(r);
  EXPECT_EQ(tarvola::testing::ReadFileBytes(r->outputPath), expected);
}

TEST(ExtremeValues, GridPointsAndFiles) {
  const struct { std::string e, n; } points[] = {
      {"1e12", "0"}, {"-1e12", "1e12"}, {"1e308", "-1e308"}, {"1e-320", "1e-320"}, {kHuge, "5"}, {"500000", "1e7"},
  };
  for (const std::string zone : {"0", "61", "-3", "1e9", "33.5"}) {
    std::string file, expected;
    for (const auto& p : points) {
      for (const bool dms : {false, true}) {
        const auto g = ConvertPointUTMToGeo(p.e, p.n, zone, true, dms, ".");
        ASSERT_TRUE(g.has_value());
        EXPECT_FALSE(g->latitudeText.empty());
      }
      file += p.e + "," + p.n + ",t\n";
      const LatLon g = UTMXYToLatLon(ParseLeadingNumber(p.e), ParseLeadingNumber(p.n), *ParseLocaleNumber(zone, "."),
                                     true);
      expected.append(",").append(FormatSignedNumber(RoundHalfEven(RadToDeg(g.lon), 7)));
      expected.append(",").append(FormatSignedNumber(RoundHalfEven(RadToDeg(g.lat), 7))).append(",t\r\n");
    }
    tarvola::testing::TempDir dir;
    tarvola::testing::WriteFileBytes(dir / "x.csv", file);
    UTMToGeoFileOptions o;
    o.zoneText = zone;
    o.south = true;
    const BatchResult r = ConvertFileUTMToGeo(dir / "x.csv", o, {});
    ASSERT_TRUE(r) << tarvola::testing::Why(r);
    EXPECT_EQ(tarvola::testing::ReadFileBytes(r->outputPath), expected) << "zone " << zone;
    o.dms = true;
    const BatchResult d = ConvertFileUTMToGeo(dir / "x.csv", o, {});
    ASSERT_TRUE(d) << tarvola::testing::Why(d);
    EXPECT_EQ(d->records, 6u);
  }
}

}  // namespace
}  // namespace tarvola::convert

namespace tarvola::convert {
namespace {

// The antimeridian (2027-01-05): a zone forced on a point across 180 degrees
// measures the short way, against values computed independently; the round
// trip comes back to the same meridian, written within -180 .. 180.
TEST(GridEdges, ForcedZonesAcrossTheAntimeridian) {
  const struct {
    const char* lon;
    const char* lat;
    int zone;
    double easting, northing;  // metres, from another implementation of the projection (PROJ)
  } cases[] = {
      {"179.5", "45", 1, 224146.2710, 4988911.8386},    {"-179.5", "45", 60, 775853.7290, 4988911.8386},
      {"178", "-16", 1, -35538.3735, 8224611.8960},     {"-178.5", "-16", 60, 981885.1583, 8225840.8167},
      {"177", "65", 1, 217392.8432, 7221882.1375},      {"-174", "52", 60, 1117232.7445, 5799377.9614},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.lon) + ", " + c.lat + " in zone " + std::to_string(c.zone));
    const GeoToUTMPoint p = ConvertPointGeoToUTM(c.lon, c.lat, NumberForm::Decimal, false, c.zone);
    EXPECT_NEAR(p.easting, c.easting, 0.001);
    EXPECT_NEAR(p.northing, c.northing, 0.001);
    EXPECT_TRUE(p.findings.empty());
    // Back, where the easting lies in the grid's range: the same meridian.
    if (!InUtmEastings(p.easting)) continue;
    const auto back = ConvertPointUTMToGeo(p.eastingText, p.northingText, std::to_string(c.zone), p.latDeg < 0, false, ".");
    ASSERT_TRUE(back);
    EXPECT_NEAR(back->lonDeg, ParseLeadingNumber(c.lon), 1e-8);  // about a millimetre
    EXPECT_TRUE(back->findings.empty());
  }
  // Beyond 9 degrees across 180 still flagged, and a point's own zone as
  // the rules give it.
  EXPECT_EQ(ConvertPointGeoToUTM("170", "45", NumberForm::Decimal, false, 1).findings.size(), 1u);
  EXPECT_EQ(ConvertPointGeoToUTM("179.5", "45", NumberForm::Decimal, false, 0).zoneText, "60");
}

// Every reference the program writes reads back inside its square, without
// a finding: band edges, the equator, 80 S, 84 N, zone edges and the
// exception zones, at every precision.
TEST(GridEdges, EveryReferenceWrittenReadsBack) {
  const double lats[] = {-80.0, -79.9999999, -72.0, -8.0, -1e-9, -0.0, 0.0, 1e-9, 8.0, 56.0, 63.9999999,
                         64.0, 72.0, 79.9999, 83.9999999, 84.0};
  const double lons[] = {-180.0, -179.9999999, -177.0, -174.000000001, -0.0000001, 0.0, 2.9999999, 3.0, 5.0,
                         8.9999999, 9.0, 11.9999999, 21.0, 33.0, 41.9999999, 179.9999999};
  int written = 0;
  for (const double lat : lats) {
    for (const double lon : lons) {
      for (const bool exceptions : {false, true}) {
        const double zone = exceptions ? UTMZoneWithExceptions(lat, lon) : UTMZoneOfLongitude(lon);
        const UTMXY u = LatLonToUTMXY(DegToRad(lat), DegToRad(lon), zone);
        for (int digits = 1; digits <= 5; ++digits) {
          const std::string ref = MgrsAsWritten(zone, lat, u.xxx, u.yyy, digits);
          SCOPED_TRACE(std::to_string(lat) + ", " + std::to_string(lon) + ": " + ref);
          ASSERT_FALSE(ref.empty());
          ++written;
          const auto p = ReadMgrs(ref, false);
          ASSERT_TRUE(p);
          const double unit = std::pow(10.0, 5 - digits);
          const double e = RoundHalfEven(u.xxx, 3), n = RoundHalfEven(u.yyy, 3);
          EXPECT_LE(p->easting, e);
          EXPECT_LT(e, p->easting + unit);
          // The one move: a northing that rounds to the false northing is
          // written in band M's last metre.
          EXPECT_LE(p->northing, std::min(n, 9999999.0 + (lat >= 0 ? 1e9 : 0.0)));
          LineCheck check;
          const LatLon g = UTMXYToLatLon(p->easting, p->northing, p->zone, p->south);
          CheckUtmValues(check, p->easting, p->northing, p->zone, RadToDeg(g.lat), RadToDeg(g.lon), true);
          EXPECT_EQ(check.kinds, 0u);
        }
      }
    }
  }
  EXPECT_EQ(written, 16 * 16 * 2 * 5);
}

}  // namespace
}  // namespace tarvola::convert
