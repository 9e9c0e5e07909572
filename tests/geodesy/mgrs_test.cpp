// MGRS references and grid factors against GeographicLib's GeoConvert (run
// as a black box; its values are in peer_mgrs_factors.txt): at the band
// edges, across each zone set's squares, the X band, both hemispheres and
// the Norway and Svalbard zones. The references' letters must agree; their
// digits within one unit, since they are truncated from this program's own
// easting and northing, whose series differs from the peer's by millimetres.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "geodesy/geodesy.h"
#include "geodesy/grid_factors.h"
#include "geodesy/mgrs.h"
#include "textformat/number_text.h"

namespace tarvola::geodesy {
namespace {

std::string OurReference(double lat, double lon, int digits) {
  const double zone = UTMZoneWithExceptions(lat, lon);
  const UTMXY u = LatLonToUTMXY(DegToRad(lat), DegToRad(lon), zone);
  return MgrsReference(static_cast<int>(zone), lat, textformat::RoundHalfEven(u.xxx, 3),
                       textformat::RoundHalfEven(u.yyy, 3), digits);
}

// Same letters, and digits that differ by at most one unit each.
void ExpectSameReference(const std::string& ours, std::string peer, int digits, const std::string& where) {
  if (peer.size() > 1 && peer[0] == '0') peer.erase(0, 1);  // the peer writes zones 1 to 9 as 01 to 09
  ASSERT_EQ(ours.size(), peer.size()) << where << ": " << ours << " / " << peer;
  const std::size_t letters = ours.size() - 2 * static_cast<std::size_t>(digits);
  EXPECT_EQ(ours.substr(0, letters), peer.substr(0, letters)) << where;
  for (std::size_t half : {letters, letters + static_cast<std::size_t>(digits)}) {
    const long a = std::stol(ours.substr(half, static_cast<std::size_t>(digits)));
    const long b = std::stol(peer.substr(half, static_cast<std::size_t>(digits)));
    EXPECT_LE(std::labs(a - b), 1) << where << ": " << ours << " / " << peer;
  }
}

TEST(Mgrs, ReferencesAndFactorsAgreeWithThePeer) {
  std::ifstream in(std::string(TARVOLA_TEST_SOURCE_DIR) + "/geodesy/peer_mgrs_factors.txt");
  ASSERT_TRUE(in) << "peer_mgrs_factors.txt";
  std::string line;
  int rows = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream f(line);
    double lat, lon, gamma, k;
    std::string m5, m3;
    f >> lat >> lon >> m5 >> m3 >> gamma >> k;
    ++rows;
    ExpectSameReference(OurReference(lat, lon, 5), m5, 5, line);
    ExpectSameReference(OurReference(lat, lon, 3), m3, 3, line);
    // Every precision truncates the metre reference: its first digits of each half.
    const std::string metre = OurReference(lat, lon, 5);
    const std::size_t letters = metre.size() - 10;
    for (int d = 1; d <= 5; ++d) {
      const std::size_t n = static_cast<std::size_t>(d);
      EXPECT_EQ(OurReference(lat, lon, d), metre.substr(0, letters) + metre.substr(letters, n) +
                                               metre.substr(letters + 5, n))
          << line << " at " << d;
    }
    const double zone = UTMZoneWithExceptions(lat, lon);
    const GridFactors g = GridFactorsAt(DegToRad(lat), DegToRad(lon), UTMCentralMeridian(zone));
    EXPECT_NEAR(g.convergenceDeg, gamma, 1.5e-9) << line;
    EXPECT_NEAR(g.scale, k, 1.5e-10) << line;
  }
  EXPECT_GT(rows, 600);
}

TEST(Mgrs, ReadBackToTheCornerOrTheCentreAndRoundTrips) {
  // 33UUU 917 200 is the 100 m square whose south-west corner is 391700 E,
  // 5820000 N in zone 33.
  const auto corner = ReadMgrs("33uuu 917 200", false);
  ASSERT_TRUE(corner);
  EXPECT_EQ(corner->zone, 33);
  EXPECT_FALSE(corner->south);
  EXPECT_EQ(corner->easting, 391700.0);
  EXPECT_EQ(corner->northing, 5820000.0);
  const auto centre = ReadMgrs("33UUU917200", true);
  ASSERT_TRUE(centre);
  EXPECT_EQ(centre->easting, 391750.0);
  EXPECT_EQ(centre->northing, 5820050.0);
  const auto square = ReadMgrs("56HLH", false);
  ASSERT_TRUE(square);
  EXPECT_TRUE(square->south);
  EXPECT_EQ(square->easting, 300000.0);
  EXPECT_EQ(square->northing, 6200000.0);
  // At 1 m, the reference of a reference's point is the reference.
  for (const double lat : {-79.5, -33.8688, -0.5, 0.5, 52.52, 71.9, 83.5}) {
    for (const double lon : {-177.0, -3.2, 13.405, 151.2093}) {
      const std::string ref = OurReference(lat, lon, 5);
      const auto p = ReadMgrs(ref, true);
      ASSERT_TRUE(p) << ref;
      const LatLon g = UTMXYToLatLon(p->easting, p->northing, p->zone, p->south);
      EXPECT_EQ(OurReference(RadToDeg(g.lat), RadToDeg(g.lon), 5), ref);
    }
  }
}

TEST(Mgrs, TextsThatAreNoReference) {
  for (const char* text : {"", "33", "33U", "33UU", "61UUU", "0UUU", "33IUU", "33UIU", "33UUI", "33UAU",  // zone 33: S-Z
                           "33UUU123", "33UUU12345678901", "33UUU12a4", "33CUF1234",  // band C has no row F in zone 33
                           "33ZUU", "33AUU"}) {
    EXPECT_FALSE(ReadMgrs(text, false)) << text;
  }
  EXPECT_TRUE(ReadMgrs("33UUU", false));
  EXPECT_EQ(MgrsReference(33, 84.5, 500000, 9400000, 5), "");   // beyond the band
  EXPECT_EQ(MgrsReference(33, -80.5, 500000, 1100000, 5), "");
  EXPECT_EQ(BandLetter(84.0), 'X');
  EXPECT_EQ(BandLetter(72.0), 'X');
  EXPECT_EQ(BandLetter(-80.0), 'C');
  EXPECT_EQ(BandLetter(0.0), 'N');
  EXPECT_EQ(BandLetter(-1e-9), 'M');
}

}  // namespace
}  // namespace tarvola::geodesy
