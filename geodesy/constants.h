// WGS84 ellipsoid and UTM grid constants shared by every projection routine.
#pragma once

namespace tarvola::geodesy {

// Semi-major axis a of the WGS84 ellipsoid (metres).
inline constexpr double EquatorialRadius = 6378137.0;
// Semi-minor axis b of the WGS84 ellipsoid (metres), the double nearest this decimal.
inline constexpr double PolarRadius = 6356752.314;
// Scale factor on the central meridian of every UTM zone (dimensionless).
inline constexpr double CentralScale = 0.9996;
// Added to every UTM easting (metres).
inline constexpr double FalseEasting = 500000.0;
// Added to a negative northing by the forward projection, removed again for the
// southern hemisphere by the inverse projection (metres).
inline constexpr double FalseNorthingSouth = 10000000.0;
// The angle constant of the degree/radian conversions. Deliberately the short
// fifteen-digit decimal (bits 400921FB54442D11), not the full-precision pi:
// published results were computed with it, and we must match them bit for bit.
inline constexpr double Pi = 3.14159265358979;

// Where the UTM grid holds: its latitude band (degrees), its zones, the
// eastings and northings of a zone (metres), and how far from a zone's
// central meridian (degrees) the series still holds to the millimetre.
inline constexpr double UtmSouthLimitDeg = -80.0;
inline constexpr double UtmNorthLimitDeg = 84.0;
inline constexpr int FirstZone = 1;
inline constexpr int LastZone = 60;
inline constexpr double MinEasting = 100000.0;
inline constexpr double MaxEasting = 900000.0;
inline constexpr double MinNorthing = 0.0;
inline constexpr double MaxNorthing = 10000000.0;
inline constexpr double MaxDegreesFromMeridian = 9.0;

// Decimals the results are written with: eastings and northings in files and
// in the window's boxes, and longitudes and latitudes (decimal degrees).
inline constexpr int FileGridDecimals = 3;
inline constexpr int PointGridDecimals = 4;
inline constexpr int GeoDecimals = 7;

// (a^2 - b^2) / b^2, each square taken with the C library's pow.
double SecondEccentricitySquared();

}  // namespace tarvola::geodesy
