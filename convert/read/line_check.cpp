/*
 * Turns a pair of coordinate fields into a record with its findings, and checks points against the
 * limits of the UTM grid. ReadGeoPair reads both fields and hands them to CheckGeoPair, while
 * CheckUtmValues and CheckMgrsColumns add to a LineCheck the caller passes in. LineCheck::add
 * keeps just the first finding of a kind, so the order of the checks decides which subject and
 * value are reported.
 */
#include "convert/read/line_check.h"

#include <cmath>

#include "geodesy/geodesy.h"
#include "textformat/number_text.h"

namespace tarvola::convert {


GeoRecord ReadGeoPair(std::string_view first, std::string_view second, bool latFirst, bool dms) {
  const GeoFieldRead a = ReadGeoField(first, latFirst ? Axis::Latitude : Axis::Longitude, dms);
  const GeoFieldRead b = ReadGeoField(second, latFirst ? Axis::Longitude : Axis::Latitude, dms);
  return CheckGeoPair(a, b, latFirst, dms ? FindingKind::NotDms : FindingKind::NotANumber);
}

GeoRecord CheckGeoPair(const GeoFieldRead& a, const GeoFieldRead& b, bool latFirst, FindingKind malformed,
                       int zone) {
  GeoRecord r;
  r.latDeg = latFirst ? a.value : b.value;
  r.lonDeg = latFirst ? b.value : a.value;
  // The exceptions depend on latitude as well, so both degrees must be set before this.
  r.zone = zone > 0    ? zone
           : zone < 0 ? geodesy::UTMZoneWithExceptions(r.latDeg, r.lonDeg)
                      : geodesy::UTMZoneOfLongitude(r.lonDeg);
  LineCheck& c = r.check;
  using S = FindingSubject;
  // In the order of the fields, so that a kind names the first field with it.
  const GeoFieldRead* inOrder[2] = {&a, &b};
  const S subjects[2] = {latFirst ? S::Latitude : S::Longitude, latFirst ? S::Longitude : S::Latitude};
  for (int i = 0; i < 2; ++i) {
    if (inOrder[i]->badLetter) c.add(FindingKind::HemisphereLetter, subjects[i], inOrder[i]->value);
    if (inOrder[i]->malformed) c.add(malformed, subjects[i], inOrder[i]->value);
  }
  for (int i = 0; i < 2; ++i) {
    const double v = inOrder[i]->value;
    const double limit = subjects[i] == S::Latitude ? 90.0 : 180.0;
    // A NaN compares false with the limit, so it needs the isfinite test to be caught.
    if (!std::isfinite(v) || std::fabs(v) > limit) c.add(FindingKind::OutOfRange, subjects[i], v);
  }
  // Beyond the globe, the grid's own limits say nothing more.
  if (c.kinds & Bit(FindingKind::OutOfRange)) return r;
  // The grid findings here share one kind: once the latitude is added, a bad longitude or zone
  // adds nothing.
  if (!InUtmBand(r.latDeg)) c.add(FindingKind::OutsideUtm, S::Latitude, r.latDeg);
  if (zone > 0) {
    // Zone 33 has its meridian at 15, so longitudes 6 to 24 pass.
    if (!NearZoneMeridian(r.lonDeg, r.zone)) c.add(FindingKind::OutsideUtm, S::Longitude, r.lonDeg);
  } else if (!InUtmZones(r.zone)) {
    c.add(FindingKind::OutsideUtm, S::Zone, r.zone);
  }
  return r;
}

void CheckUtmValues(LineCheck& c, double x, double y, double zone, double latDeg, double lonDeg, bool bandKnown) {
  using S = FindingSubject;
  // A finding holds one value, so the easting stands for both.
  if (!InUtmEastings(x) && !InUtmNorthings(y)) {
    c.add(FindingKind::OutsideUtm, S::EastingAndNorthing, x);
  } else if (!InUtmEastings(x)) {
    c.add(FindingKind::OutsideUtm, S::Easting, x);
  } else if (!InUtmNorthings(y)) {
    c.add(FindingKind::OutsideUtm, S::Northing, y);
  } else if (!bandKnown && !InUtmBand(latDeg)) {
    c.add(FindingKind::OutsideUtm, S::ComputedLatitude, latDeg);
  } else if (!NearZoneMeridian(lonDeg, zone)) {
    c.add(FindingKind::OutsideUtm, S::ComputedLongitude, lonDeg);
  }
}

void CheckMgrsColumns(LineCheck& c, double latDeg, double lonDeg, double zone) {
  if ((c.kinds & Bit(FindingKind::OutOfRange)) || !InUtmBand(latDeg)) return;
  const geodesy::UTMXY u = geodesy::LatLonToUTMXY(geodesy::DegToRad(latDeg),
                                                  geodesy::DegToRad(geodesy::LongitudeFromMeridian(lonDeg, zone)), zone);
  const double e = textformat::RoundHalfEven(u.xxx, geodesy::FileGridDecimals);
  // Rounding comes first because 899999.9996 is written as 900000.000, which is already past the
  // last column; the negated test also catches NaN.
  if (!(e >= geodesy::MinEasting && e < geodesy::MaxEasting)) c.add(FindingKind::OutsideUtm, FindingSubject::MgrsReference, e);
}

bool IsGridZone(double zone) { return InUtmZones(zone) && zone == std::floor(zone); }

}  // namespace tarvola::convert
