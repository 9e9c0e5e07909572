// The two single-point commands: texts of the window's boxes in, texts out.
#pragma once

#include <string>
#include <string_view>

#include "convert/expected.h"

namespace tarvola::convert {

enum class Hemisphere { North, South, Unchanged };

struct GeoToUTMPoint {
  std::string zoneText;
  std::string eastingText;   // metres, rounded to 4 decimals
  std::string northingText;  // metres, rounded to 4 decimals
  Hemisphere hemisphere;     // from the latitude's sign; Unchanged for 0
};

// Longitude and latitude texts (decimal degrees, or degree-minute-second text
// when dms) to UTM zone, easting and northing in the locale number form whose
// decimal separator is decimalSeparator. Never fails: non-numbers read as 0.
GeoToUTMPoint ConvertPointGeoToUTM(std::string_view longitudeText, std::string_view latitudeText, bool dms,
                                   std::string_view decimalSeparator);

// The box whose text is not a number.
enum class PointField { Easting, Northing, Zone };

struct UTMToGeoPoint {
  std::string latitudeText;   // decimal degrees to 7 decimals, or DMS text
  std::string longitudeText;
};

// Easting, northing and zone texts in the locale number form (checked in that
// order), southern-hemisphere flag and DMS state to latitude and longitude;
// the first box that does not hold a number stops it.
Expected<UTMToGeoPoint, PointField> ConvertPointUTMToGeo(std::string_view eastingText, std::string_view northingText,
                                   std::string_view zoneText, bool south, bool dms,
                                   std::string_view decimalSeparator);

}  // namespace tarvola::convert
