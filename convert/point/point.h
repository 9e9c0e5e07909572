// The two single-point commands: texts of the window's boxes in, texts out.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "convert/model/expected.h"
#include "convert/model/file_format.h"
#include "convert/model/findings.h"

namespace tarvola::convert {

enum class Hemisphere { North, South, Unchanged };

// Encodings: longitude, latitude and DMS texts are in the files' single-byte
// code page (the degree sign is the byte 0xB0); easting, northing, zone and
// decimal-separator texts are UTF-8, as the window's boxes give them.

// All three texts UTF-8 (digits, sign and the locale's separator).
struct GeoToUTMPoint {
  std::string zoneText;
  std::string eastingText;   // metres, rounded to 4 decimals
  std::string northingText;  // metres, rounded to 4 decimals
  Hemisphere hemisphere;     // from the latitude's sign; Unchanged for 0
  // The values behind the texts: degrees, the zone, metres unrounded.
  double lonDeg = 0, latDeg = 0, zone = 0, easting = 0, northing = 0;
  // What the boxes' texts make questionable (line 0; texts as typed).
  std::vector<Finding> findings;
};

// Longitude and latitude texts (decimal degrees, or degree-minute-second text
// when dms) to UTM zone, easting and northing in the locale number form whose
// decimal separator is decimalSeparator. A hemisphere letter of the box's own
// axis gives the sign. Never fails: non-numbers read as 0, and findings say so.
GeoToUTMPoint ConvertPointGeoToUTM(std::string_view longitudeText, std::string_view latitudeText, bool dms,
                                   std::string_view decimalSeparator);
// The same for texts in one of a file's number forms (not DmsFields), read
// with "," as the decimal mark when decimalComma (as the results then are).
// zone: the zone to project in (0: the longitude's own, -1: the standard
// exceptions), as CheckGeoPair takes it.
GeoToUTMPoint ConvertPointGeoToUTM(std::string_view longitudeText, std::string_view latitudeText, NumberForm form,
                                   bool decimalComma, int zone = 0);

// The box whose text is not a number.
enum class PointField { Easting, Northing, Zone };

// Both texts in the single-byte code page: DMS text carries the byte 0xB0.
struct UTMToGeoPoint {
  std::string latitudeText;   // decimal degrees to 7 decimals, or DMS text
  std::string longitudeText;
  std::vector<Finding> findings;  // outside the grid's ranges (line 0)
  double latDeg = 0, lonDeg = 0;  // the values behind the texts
};

// Easting, northing and zone texts in the locale number form (checked in that
// order), southern-hemisphere flag and DMS state to latitude and longitude;
// the first box that does not hold a number stops it.
Expected<UTMToGeoPoint, PointField> ConvertPointUTMToGeo(std::string_view eastingText, std::string_view northingText,
                                   std::string_view zoneText, bool south, bool dms,
                                   std::string_view decimalSeparator);

// The fields written beside a point's coordinates, the same in files and in
// the point command.
// Its MGRS reference (digits 1 to 5), from its easting and northing as a file
// writes them, so that both always agree; empty outside the UTM band.
std::string MgrsAsWritten(double zone, double latDeg, double easting, double northing, int digits);
// Appends the grid convergence (9 decimals) and point scale (10 decimals)
// fields asked for, each after sep, of a point in zone; the fields stay empty
// where the point has no finite coordinates or the zone is no grid zone.
void AppendGridFactors(std::string& out, double latDeg, double lonDeg, double zone, bool convergence, bool scale,
                       char sep, bool decimalComma);

}  // namespace tarvola::convert
