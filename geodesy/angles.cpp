/*
 * Converts angles between degrees and radians and finds UTM zones and their meridians, in
 * stateless double arithmetic.
 */
#include <cmath>

#include "geodesy/geodesy.h"

namespace tarvola::geodesy {

double SecondEccentricitySquared() {
  const double a2 = std::pow(EquatorialRadius, 2.0);
  const double b2 = std::pow(PolarRadius, 2.0);
  return (a2 - b2) / b2;
}

double DegToRad(double alfdeg) { return (alfdeg / 180.0) * Pi; }

double RadToDeg(double alfrad) { return (alfrad / Pi) * 180.0; }

double UTMCentralMeridian(double zone) {
  // Formed in degrees first, so a longitude equal to the meridian in degrees
  // converts to the very same double.
  return DegToRad(CentralMeridianDeg(zone));
}

double WithinHalfCircle(double longitude) {
  // The bounds are strict, so 180 and -180 both stay as given.
  if (longitude > 180.0 && longitude < 540.0) return longitude - 360.0;
  if (longitude < -180.0 && longitude > -540.0) return longitude + 360.0;
  return longitude;
}

double UTMZoneOfLongitude(double longitude) {
  // Truncation would differ from floor west of -180: -181 gives -1/6, floored to -1, hence 0 and
  // not 1.
  return std::floor((longitude + 180.0) / 6.0) + 1.0;
}

double UTMZoneWithExceptions(double latitude, double longitude) {
  if (latitude >= 56.0 && latitude < 64.0 && longitude >= 3.0 && longitude < 12.0) return 32.0;
  if (latitude >= 72.0 && latitude <= 84.0 && longitude >= 0.0 && longitude < 42.0) {
    // Ascending upper bounds suffice here: 10 E at 75 N fails the first, passes the second and
    // gets 33, where the plain formula gives 32.
    if (longitude < 9.0) return 31.0;
    if (longitude < 21.0) return 33.0;
    if (longitude < 33.0) return 35.0;
    return 37.0;
  }
  return UTMZoneOfLongitude(longitude);
}

}  // namespace tarvola::geodesy
