#include "geodesy/grid_factors.h"

#include <cmath>

#include "geodesy/constants.h"

namespace tarvola::geodesy {
namespace {

struct Series {
  double e;         // first eccentricity
  double n;         // third flattening
  double rectify;   // A / a, the rectifying radius over the equatorial one
  double alpha[7];  // alpha_1 .. alpha_6 (alpha[0] unused)
};

const Series& Krueger() {
  static const Series s = [] {
    Series r{};
    const double f = (EquatorialRadius - PolarRadius) / EquatorialRadius;
    const double n = f / (2.0 - f);
    const double n2 = n * n, n3 = n2 * n, n4 = n3 * n, n5 = n4 * n, n6 = n5 * n;
    r.e = std::sqrt(f * (2.0 - f));
    r.n = n;
    r.rectify = (1.0 + n2 / 4.0 + n4 / 64.0 + n6 / 256.0) / (1.0 + n);
    r.alpha[1] = n / 2.0 - 2.0 * n2 / 3.0 + 5.0 * n3 / 16.0 + 41.0 * n4 / 180.0 - 127.0 * n5 / 288.0 +
                 7891.0 * n6 / 37800.0;
    r.alpha[2] = 13.0 * n2 / 48.0 - 3.0 * n3 / 5.0 + 557.0 * n4 / 1440.0 + 281.0 * n5 / 630.0 -
                 1983433.0 * n6 / 1935360.0;
    r.alpha[3] = 61.0 * n3 / 240.0 - 103.0 * n4 / 140.0 + 15061.0 * n5 / 26880.0 + 167603.0 * n6 / 181440.0;
    r.alpha[4] = 49561.0 * n4 / 161280.0 - 179.0 * n5 / 168.0 + 6601661.0 * n6 / 7257600.0;
    r.alpha[5] = 34729.0 * n5 / 80640.0 - 3418889.0 * n6 / 1995840.0;
    r.alpha[6] = 212378941.0 * n6 / 319334400.0;
    return r;
  }();
  return s;
}

}  // namespace

GridFactors GridFactorsAt(double phi, double lambda, double lambda0) {
  const Series& s = Krueger();
  const double l = lambda - lambda0;
  // The conformal latitude's tangent, from tan phi (Karney's form): the
  // form through atanh(sin phi) loses every digit near the poles, where
  // sin phi rounds to 1.
  const double tanPhi = std::tan(phi);
  const double sinPhi = tanPhi / std::sqrt(1.0 + tanPhi * tanPhi);
  const double conformal = std::sinh(s.e * std::atanh(s.e * sinPhi));
  const double t = tanPhi * std::sqrt(1.0 + conformal * conformal) - conformal * std::sqrt(1.0 + tanPhi * tanPhi);
  const double sinL = std::sin(l), cosL = std::cos(l);
  const double root = std::sqrt(1.0 + t * t);
  // xi' = atan2(t, cos l) and eta' = atanh(sin l / root) enter only through
  // the sines and cosines of their doubles: taken algebraically from t and l
  // (tan xi' = t / cos l, tanh eta' = sin l / root), then the multiple angles
  // 2j xi', 2j eta' by the angle-sum recurrences.
  const double h = std::sqrt(t * t + cosL * cosL);
  const double cx = cosL / h, sx = t / h;
  const double c2 = cx * cx - sx * sx, s2 = 2.0 * sx * cx;
  const double u = sinL / root, u2 = 1.0 - u * u;
  const double ch2 = (1.0 + u * u) / u2, sh2 = 2.0 * u / u2;
  double cj = c2, sj = s2, chj = ch2, shj = sh2;
  double sigma = 1.0, tau = 0.0;
  for (int j = 1; j <= 6; ++j) {
    const double a = 2.0 * j * s.alpha[j];
    sigma += a * cj * chj;
    tau += a * sj * shj;
    const double cn = cj * c2 - sj * s2, sn = sj * c2 + cj * s2;
    const double chn = chj * ch2 + shj * sh2, shn = shj * ch2 + chj * sh2;
    cj = cn;
    sj = sn;
    chj = chn;
    shj = shn;
  }
  const double tanL = sinL / cosL;
  const double gamma = std::atan2(tau * root + sigma * t * tanL, sigma * root - tau * t * tanL);
  const double q = (1.0 - s.n) / (1.0 + s.n) * tanPhi;
  const double k = CentralScale * s.rectify *
                   std::sqrt((1.0 + q * q) * (sigma * sigma + tau * tau) / (t * t + cosL * cosL));
  return GridFactors{gamma * 180.0 / 3.14159265358979323846, k};
}

}  // namespace tarvola::geodesy
