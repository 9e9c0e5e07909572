// Transverse Mercator series, forward (odd powers of l to l^7 for x, even to l^8
// for y) and inverse (footpoint latitude corrected by even powers of x, central
// meridian plus odd powers of x), and their UTM wrappers.
#include <cmath>

#include "geodesy/geodesy.h"
#include "geodesy/powers.h"

namespace tarvola::geodesy {
namespace {

struct RadiiConstants {
  double ep2;  // second eccentricity squared
  double a2;   // EquatorialRadius^2, taken with pow
};

const RadiiConstants& Radii() {
  static const RadiiConstants c{SecondEccentricitySquared(), std::pow(EquatorialRadius, 2.0)};
  return c;
}

}  // namespace

MapXY MapLatLonToXY(double phi, double lambda, double lambda0) {
  const RadiiConstants& k = Radii();
  const double cphi = std::cos(phi);
  // The powers of cos phi and l, each the double std::pow gives; cos^2 phi
  // appears twice in the series, the same double both times.
  PowersOf c, lp;
  PowersOf::Both(cphi, lambda - lambda0, 8, c, lp);
  const double cphi2 = c.p[2];
  const double nu2 = k.ep2 * cphi2;
  const double bigN = k.a2 / (PolarRadius * std::sqrt(1.0 + nu2));
  const double t = std::tan(phi);
  const double t2 = t * t;
  const double l = lambda - lambda0;

  const double p3 = (1.0 - t2) + nu2;
  const double p4 = ((5.0 - t2) + 9.0 * nu2) + 4.0 * (nu2 * nu2);
  const double p5 = (((5.0 - 18.0 * t2) + t2 * t2) + 14.0 * nu2) - (58.0 * t2) * nu2;
  const double p6 = (((61.0 - 58.0 * t2) + t2 * t2) + 270.0 * nu2) - (330.0 * t2) * nu2;
  const double p7 = ((61.0 - 479.0 * t2) + 179.0 * (t2 * t2)) - (t2 * t2) * t2;
  const double p8 = ((1385.0 - 3111.0 * t2) + 543.0 * (t2 * t2)) - (t2 * t2) * t2;

  const double x1 = (bigN * cphi) * l;
  const double x3 = (((bigN / 6.0) * c.p[3]) * p3) * lp.p[3];
  const double x5 = (((bigN / 120.0) * c.p[5]) * p5) * lp.p[5];
  const double x7 = (((bigN / 5040.0) * c.p[7]) * p7) * lp.p[7];

  const double y0 = ArcLengthOfMeridian(phi);
  const double y2 = (((t / 2.0) * bigN) * cphi2) * lp.p[2];
  const double y4 = ((((t / 24.0) * bigN) * c.p[4]) * p4) * lp.p[4];
  const double y6 = ((((t / 720.0) * bigN) * c.p[6]) * p6) * lp.p[6];
  const double y8 = ((((t / 40320.0) * bigN) * c.p[8]) * p8) * lp.p[8];

  return MapXY{((x1 + x3) + x5) + x7, (((y0 + y2) + y4) + y6) + y8};
}

UTMXY LatLonToUTMXY(double lat, double lon, double zone) {
  const MapXY m = MapLatLonToXY(lat, lon, UTMCentralMeridian(zone));
  UTMXY r{(m.xx * CentralScale) + FalseEasting, m.yy * CentralScale};
  // Strictly below zero: a northing of exactly 0 (either sign) stays 0.
  if (r.yyy < 0.0) r.yyy = r.yyy + FalseNorthingSouth;
  return r;
}

MapLatLon MapXYToLatLon(double x, double y, double cmeridian) {
  const RadiiConstants& k = Radii();
  // x's powers first: they wait on nothing, and are worked out while the
  // footpoint latitude's sines still run. x^2 is written as x * x.
  const PowersOf xp(x, 8, PowersOf::Products::Best, 3);
  const double phif = FootpointLatitude(y);
  const double cf = std::cos(phif);
  const double nuf2 = k.ep2 * PowersOf(cf, 2).p[2];
  const double nf = k.a2 / (PolarRadius * std::sqrt(1.0 + nuf2));
  const double tf = std::tan(phif);
  const double tf2 = tf * tf;
  const double tf4 = tf2 * tf2;

  // p runs through Nf^1 .. Nf^8 by successive multiplication.
  double p = nf;
  const double d1 = 1.0 / (p * cf);
  p = p * nf;
  const double d2 = tf / (2.0 * p);
  p = p * nf;
  const double d3 = 1.0 / ((6.0 * p) * cf);
  p = p * nf;
  const double d4 = tf / (24.0 * p);
  p = p * nf;
  const double d5 = 1.0 / ((120.0 * p) * cf);
  p = p * nf;
  const double d6 = tf / (720.0 * p);
  p = p * nf;
  const double d7 = 1.0 / ((5040.0 * p) * cf);
  p = p * nf;
  const double d8 = tf / (40320.0 * p);

  const double q2 = -1.0 - nuf2;
  const double q3 = (-1.0 - 2.0 * tf2) - nuf2;
  const double q4 = ((((5.0 + 3.0 * tf2) + 6.0 * nuf2) - (6.0 * tf2) * nuf2) - 3.0 * (nuf2 * nuf2)) -
                    (9.0 * tf2) * (nuf2 * nuf2);
  const double q5 = (((5.0 + 28.0 * tf2) + 24.0 * tf4) + 6.0 * nuf2) + (8.0 * tf2) * nuf2;
  const double q6 = (((-61.0 - 90.0 * tf2) - 45.0 * tf4) - 107.0 * nuf2) + (162.0 * tf2) * nuf2;
  const double q7 = ((-61.0 - 662.0 * tf2) - 1320.0 * tf4) - 720.0 * (tf4 * tf2);
  const double q8 = ((1385.0 + 3633.0 * tf2) + 4095.0 * tf4) + 1575.0 * (tf4 * tf2);

  const double lat = (((phif + (d2 * q2) * (x * x)) + (d4 * q4) * xp.p[4]) +
                      (d6 * q6) * xp.p[6]) +
                     (d8 * q8) * xp.p[8];
  const double lon = (((cmeridian + d1 * x) + (d3 * q3) * xp.p[3]) +
                      (d5 * q5) * xp.p[5]) +
                     (d7 * q7) * xp.p[7];
  return MapLatLon{lat, lon};
}

LatLon UTMXYToLatLon(double x, double y, double zone, bool southhemi) {
  double x1 = x - FalseEasting;
  x1 = x1 / CentralScale;
  double y1;
  if (southhemi) {
    y1 = y - FalseNorthingSouth;
    y1 = y1 / CentralScale;
  } else {
    y1 = y / CentralScale;
  }
  const MapLatLon m = MapXYToLatLon(x1, y1, UTMCentralMeridian(zone));
  return LatLon{m.latt, m.longg};
}

}  // namespace tarvola::geodesy
