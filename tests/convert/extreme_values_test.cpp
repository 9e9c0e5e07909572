// Extreme and hostile numbers through the single-point and batch paths: no
// crash, no hang, nothing undefined (the sanitizer build runs these), and
// every line still written by the same rules as ordinary values.
#include <gtest/gtest.h>

#include <string>

#include "convert/run/batch.h"
#include "convert/point/point.h"
#include "geodesy/geodesy.h"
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
