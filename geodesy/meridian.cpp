// Meridian arc and its inverse, the footpoint latitude: closed series in the
// third flattening n with four sine terms each (no iteration).
#include <cmath>

#include "geodesy/geodesy.h"

namespace tarvola::geodesy {
namespace {

// Everything here depends only on the two radii, so it is evaluated once, by
// exactly the operations the per-call formulas use.
struct SeriesConstants {
  double n;
  double alpha;
  double a2, a4, a6, a8;  // arc-length sine coefficients
  double b2, b4, b6, b8;  // footpoint sine coefficients
};

SeriesConstants MakeSeriesConstants() {
  const double a = EquatorialRadius;
  const double b = PolarRadius;
  SeriesConstants c{};
  const double n = (a - b) / (a + b);
  c.n = n;
  c.alpha = ((a + b) / 2.0) * ((1.0 + std::pow(n, 2.0) / 4.0) + std::pow(n, 4.0) / 64.0);

  c.a2 = ((-3.0 * n) / 2.0 + (9.0 * std::pow(n, 3.0)) / 16.0) + (-3.0 * std::pow(n, 5.0)) / 32.0;
  c.a4 = (15.0 * std::pow(n, 2.0)) / 16.0 + (-15.0 * std::pow(n, 4.0)) / 32.0;
  c.a6 = (-35.0 * std::pow(n, 3.0)) / 48.0 + (105.0 * std::pow(n, 5.0)) / 256.0;
  c.a8 = (315.0 * std::pow(n, 4.0)) / 512.0;

  c.b2 = ((3.0 * n) / 2.0 + (-27.0 * std::pow(n, 3.0)) / 32.0) + (269.0 * std::pow(n, 5.0)) / 512.0;
  c.b4 = (21.0 * std::pow(n, 2.0)) / 16.0 + (-55.0 * std::pow(n, 4.0)) / 32.0;
  c.b6 = (151.0 * std::pow(n, 3.0)) / 96.0 + (-417.0 * std::pow(n, 5.0)) / 128.0;
  c.b8 = (1097.0 * std::pow(n, 4.0)) / 512.0;
  return c;
}

const SeriesConstants& Series() {
  static const SeriesConstants c = MakeSeriesConstants();
  return c;
}

}  // namespace

double ArcLengthOfMeridian(double phi) {
  const SeriesConstants& c = Series();
  const double s = (((phi + c.a2 * std::sin(2.0 * phi)) + c.a4 * std::sin(4.0 * phi)) +
                    c.a6 * std::sin(6.0 * phi)) +
                   c.a8 * std::sin(8.0 * phi);
  return c.alpha * s;
}

double FootpointLatitude(double y) {
  const SeriesConstants& c = Series();
  const double y1 = y / c.alpha;
  return (((y1 + c.b2 * std::sin(2.0 * y1)) + c.b4 * std::sin(4.0 * y1)) +
          c.b6 * std::sin(6.0 * y1)) +
         c.b8 * std::sin(8.0 * y1);
}

}  // namespace tarvola::geodesy
