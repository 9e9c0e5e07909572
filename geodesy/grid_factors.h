// Grid convergence and point scale of the transverse Mercator projection,
// by Krüger's series to the sixth order in n (Karney's form), on this
// program's ellipsoid: accurate far below 1e-9 degrees and 1e-10 in scale
// anywhere within 9 degrees of the central meridian. Not part of the bit-for-
// bit series: these are new fields with their own decimals.
#pragma once

namespace tarvola::geodesy {

struct GridFactors {
  double convergenceDeg;  // gamma: positive where grid north is east of true north
  double scale;           // k, the UTM central scale included
};

// At latitude phi and longitude lambda (radians), in the zone whose central
// meridian is lambda0 (radians).
GridFactors GridFactorsAt(double phi, double lambda, double lambda0);

}  // namespace tarvola::geodesy
