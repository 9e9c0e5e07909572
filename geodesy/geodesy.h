// Transverse Mercator / UTM on the WGS84 ellipsoid.
//
// Every routine evaluates its double operations in one fixed order and grouping,
// and takes powers with the bits of std::pow exactly where the published formulas
// use a power (a product where they use a product); geodesy/powers.h gives those
// bits, mostly without calling pow. Results are compared bit for bit against
// independently computed values, so none of the series may be re-associated,
// evaluated by Horner's rule or contracted into fused multiply-adds; the build
// compiles this library with -ffp-contract=off -fno-builtin-pow.
//
// The routines are stateless and check none of their inputs: out-of-range values
// go through the same series and may give meaningless or non-finite results.
#pragma once

#include "geodesy/constants.h"

namespace tarvola::geodesy {

// alfdeg (degrees) -> radians: (alfdeg / 180) * Pi.
double DegToRad(double alfdeg);
// alfrad (radians) -> degrees: (alfrad / Pi) * 180.
double RadToDeg(double alfrad);

// Longitude of the central meridian of a zone (radians). The zone may be any
// number: fractional, zero, negative or above 60 enter the formula as they are.
double UTMCentralMeridian(double zone);

// A longitude (degrees) as seen from the zone's central meridian: moved by
// 360 where it lies more than 180 degrees from that meridian, so that a zone
// forced on a point across the antimeridian measures the short way (179.5 in
// zone 1 lies 3.5 degrees west of -177: -180.5). A point's own zone never
// lies that far, so its longitude comes back as it is; so does a NaN.
// The central meridian of a zone in degrees, -183 + 6 zone: exact in
// doubles (UTMCentralMeridian converts this very value).
inline double CentralMeridianDeg(double zone) { return -183.0 + (zone * 6.0); }
// Inline: it runs for every point projected.
inline double LongitudeFromMeridian(double longitude, double zone) {
  const double meridian = CentralMeridianDeg(zone);
  // Both shifts are exact for the longitudes that matter (within 9 degrees
  // of a meridian next to 180: the same binade on either side).
  if (longitude - meridian > 180.0) return longitude - 360.0;
  if (longitude - meridian < -180.0) return longitude + 360.0;
  return longitude;
}
// A longitude (degrees) within -180 .. 180 where it lies beyond by less than
// 360: the same meridian (-180.5 gives 179.5, 180.5 gives -179.5); others,
// and NaN, as they are.
double WithinHalfCircle(double longitude);
// Zone number (an integer-valued double) of a longitude in degrees:
// floor((longitude + 180) / 6) + 1, unclamped (180 gives 61, -181 gives 0).
double UTMZoneOfLongitude(double longitude);
// The zone of a point with the standard exceptions: southwest Norway
// (56 N up to 64 N, 3 E up to 12 E) is zone 32, Svalbard (72 N to 84 N) zones
// 31, 33, 35 and 37 (0-9, 9-21, 21-33, 33-42 E, each with its lower bound);
// elsewhere UTMZoneOfLongitude.
double UTMZoneWithExceptions(double latitude, double longitude);

// Length of the meridian arc from the equator to latitude phi (radians), in metres.
double ArcLengthOfMeridian(double phi);

// Footpoint latitude (radians) of an unscaled northing y (metres) measured along
// the central meridian from the equator.
double FootpointLatitude(double y);

struct MapXY {
  double xx;  // metres east of the central meridian, unscaled
  double yy;  // metres north of the equator, unscaled
};
// Transverse Mercator with unit scale about lambda0; phi, lambda, lambda0 in radians.
MapXY MapLatLonToXY(double phi, double lambda, double lambda0);

struct UTMXY {
  double xxx;  // UTM easting (metres), false easting included
  double yyy;  // UTM northing (metres), false northing added when negative
};
// UTM coordinates of lat, lon (radians) in the given zone.
UTMXY LatLonToUTMXY(double lat, double lon, double zone);

struct MapLatLon {
  double latt;   // latitude (radians)
  double longg;  // longitude (radians)
};
// Inverse Transverse Mercator: x, y unscaled metres; cmeridian in radians.
MapLatLon MapXYToLatLon(double x, double y, double cmeridian);

struct LatLon {
  double lat;  // latitude (radians)
  double lon;  // longitude (radians)
};
// Latitude and longitude (radians) of a UTM easting x and northing y (metres) in
// the given zone; southhemi says the northing carries the false northing.
LatLon UTMXYToLatLon(double x, double y, double zone, bool southhemi);

}  // namespace tarvola::geodesy
