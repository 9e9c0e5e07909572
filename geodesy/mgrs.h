// Military grid references (MGRS on WGS84, the AA lettering) of UTM points,
// and the points of references: zone, latitude band, the two letters of the
// 100 km square, then easting and northing within the square.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarvola::geodesy {

// The band letter of a latitude (degrees): C to X without I and O, 8 degrees
// each from 80 S, X 12 degrees from 72 N to 84 N; 0 outside 80 S .. 84 N.
char BandLetter(double latDeg);

// The reference of the point easting, northing (metres, as written, with the
// false northing south of the equator) of zone, at latitude latDeg, with
// digits (1 to 5) digits each for easting and northing, truncated; empty
// outside the latitude band or the zone's squares.
std::string MgrsReference(int zone, double latDeg, double easting, double northing, int digits);

struct MgrsPoint {
  int zone = 0;
  char band = 0;
  bool south = false;
  double easting = 0, northing = 0;  // metres, the northing with the southern false northing
  int digits = 0;                    // per coordinate, 0 to 5
};

// The point of a reference ("33UUU9177920072"; blanks only between the
// parts: zone and band, square, easting digits, northing digits;
// letters in either case, 0 to 5 digit pairs): the south-west corner of its
// square at its precision, or the centre with centre. Nothing when the text
// is no reference: its syntax, a zone outside 1 to 60, a band or square
// letter that does not exist, an odd digit count, or a square the band does
// not reach.
std::optional<MgrsPoint> ReadMgrs(std::string_view text, bool centre);

// Whether text is a polar reference (UPS: zone letter A, B, Y or Z, square
// letters, digit pairs), which this program does not read.
bool IsPolarMgrs(std::string_view text);

}  // namespace tarvola::geodesy
