/*
 * Converts a single point between longitude/latitude and UTM, from typed texts to result texts,
 * and builds the MGRS and grid-factor fields that go beside coordinates. Both geographic entry
 * points read their texts into a GeoRecord and hand it to one helper, so projection, rounding and
 * findings are the same for either. The opposite direction must parse its three numbers before it
 * projects. A value outside the grid's ranges does not stop the conversion; it is reported as a
 * finding beside the result.
 */
#include "convert/point/point.h"

#include <cmath>

#include "convert/read/line_check.h"
#include "geodesy/geodesy.h"
#include "geodesy/grid_factors.h"
#include "geodesy/mgrs.h"
#include "textformat/dms_text.h"
#include "textformat/number_text.h"

namespace tarvola::convert {

using namespace tarvola::geodesy;
using namespace tarvola::textformat;

namespace {

// The findings of a point's check (line 0), each with the text of its box.
template <typename TextOf>
std::vector<Finding> PointFindings(const LineCheck& c, TextOf textOf) {
  std::vector<Finding> out;
  ForEachFinding(c, 0, textOf, [&out](Finding f) { out.push_back(std::move(f)); });
  return out;
}

}  // namespace

namespace {

// Expects a record already read and checked. The two texts serve only to give each finding the
// text of its box; the numbers come from g.
GeoToUTMPoint PointOf(const GeoRecord& g, std::string_view longitudeText, std::string_view latitudeText,
                      std::string_view decimalSeparator) {
  const double lonDeg = g.lonDeg;
  const double latDeg = g.latDeg;
  const double zone = g.zone;
  const UTMXY u = LatLonToUTMXY(DegToRad(latDeg), DegToRad(LongitudeFromMeridian(lonDeg, zone)), zone);
  GeoToUTMPoint r;
  r.zoneText = FormatLocaleNumber(zone, decimalSeparator);
  r.eastingText = FormatLocaleNumber(RoundHalfEven(u.xxx, geodesy::PointGridDecimals), decimalSeparator);
  r.northingText = FormatLocaleNumber(RoundHalfEven(u.yyy, geodesy::PointGridDecimals), decimalSeparator);
  // A latitude of -33.9 gives South. NaN fails both comparisons and therefore ends as Unchanged,
  // like 0.
  r.hemisphere = latDeg > 0 ? Hemisphere::North : latDeg < 0 ? Hemisphere::South : Hemisphere::Unchanged;
  r.lonDeg = lonDeg;
  r.latDeg = latDeg;
  r.zone = zone;
  r.easting = u.xxx;
  r.northing = u.yyy;
  r.findings = PointFindings(g.check, [&](FindingSubject s) {
    return s == FindingSubject::Latitude ? latitudeText : longitudeText;
  });
  return r;
}

}  // namespace

GeoToUTMPoint ConvertPointGeoToUTM(std::string_view longitudeText, std::string_view latitudeText, bool dms,
                                   std::string_view decimalSeparator) {
  return PointOf(ReadGeoPair(longitudeText, latitudeText, false, dms), longitudeText, latitudeText, decimalSeparator);
}

GeoToUTMPoint ConvertPointGeoToUTM(std::string_view longitudeText, std::string_view latitudeText, NumberForm form,
                                   bool decimalComma, int zone) {
  const GeoFieldRead lon = ReadFormField(longitudeText, Axis::Longitude, form, decimalComma);
  const GeoFieldRead lat = ReadFormField(latitudeText, Axis::Latitude, form, decimalComma);
  // The false says that the longitude is the first of the pair. An unreadable text is reported by
  // form: NotANumber for Decimal, NotDms otherwise.
  const GeoRecord g =
      CheckGeoPair(lon, lat, false, form == NumberForm::Decimal ? FindingKind::NotANumber : FindingKind::NotDms, zone);
  return PointOf(g, longitudeText, latitudeText, decimalComma ? "," : ".");
}

Expected<UTMToGeoPoint, PointField> ConvertPointUTMToGeo(std::string_view eastingText,
                                                         std::string_view northingText, std::string_view zoneText,
                                                         bool south, bool dms, std::string_view decimalSeparator) {
  // Parsed one at a time so that the first failure names its box: with easting and zone both
  // unreadable, the caller gets Easting.
  const auto x = ParseLocaleNumber(eastingText, decimalSeparator);
  if (!x) return Fail(PointField::Easting);
  const auto y = ParseLocaleNumber(northingText, decimalSeparator);
  if (!y) return Fail(PointField::Northing);
  const auto zone = ParseLocaleNumber(zoneText, decimalSeparator);
  if (!zone) return Fail(PointField::Zone);
  UTMToGeoPoint r;

  const LatLon g = UTMXYToLatLon(*x, *y, *zone, south);
  const double latDeg = RadToDeg(g.lat);
  const double lonDeg = WrittenLongitude(RadToDeg(g.lon), *x, *y, *zone);
  r.latDeg = latDeg;
  r.lonDeg = lonDeg;
  LineCheck check;
  // A zone that parses but is no grid zone earns a finding, not a failure, so the result still
  // carries the projected values.
  if (!IsGridZone(*zone)) check.add(FindingKind::OutsideUtm, FindingSubject::Zone, *zone);
  CheckUtmValues(check, *x, *y, *zone, latDeg, lonDeg);
  r.findings = PointFindings(check, [&](FindingSubject s) {
    return s == FindingSubject::Zone       ? zoneText
           : s == FindingSubject::Northing ? northingText
                                           : eastingText;
  });
  if (dms) {
    r.latitudeText = DEGtoDMS(latDeg);
    r.longitudeText = DEGtoDMS(lonDeg);
  } else {
    // The decimal separator is not passed on here; it governs only how the boxes are read.
    r.latitudeText = FormatSignedNumber(RoundHalfEven(latDeg, geodesy::GeoDecimals));
    r.longitudeText = FormatSignedNumber(RoundHalfEven(lonDeg, geodesy::GeoDecimals));
  }
  return r;
}

std::string MgrsAsWritten(double zone, double latDeg, double easting, double northing, int digits) {
  if (!InUtmBand(latDeg)) return {};
  // Rounding comes before the reference is formed: a value that rounds up across a square's edge
  // must land in the square of the written coordinate.
  return MgrsReference(static_cast<int>(zone), latDeg, RoundHalfEven(easting, FileGridDecimals),
                       RoundHalfEven(northing, FileGridDecimals), digits);
}

void AppendGridFactors(std::string& out, double latDeg, double lonDeg, double zone, bool convergence, bool scale,
                       char sep, bool decimalComma) {
  if (!convergence && !scale) return;
  // The factors are computed only for finite degrees in a grid zone; otherwise zeros fill the
  // struct and are not written.
  const bool known = std::isfinite(latDeg) && std::isfinite(lonDeg) && IsGridZone(zone);
  const GridFactors f = known ? GridFactorsAt(DegToRad(latDeg), DegToRad(LongitudeFromMeridian(lonDeg, zone)), UTMCentralMeridian(zone))
                              : GridFactors{0, 0};
  if (convergence) {
    // The separator goes out even without a value, which keeps later columns in place: with a
    // semicolon and both fields asked for, an unknown point appends two semicolons.
    out.push_back(sep);
    if (known) AppendFixedDecimals(out, f.convergenceDeg, 9, decimalComma);
  }
  if (scale) {
    out.push_back(sep);
    if (known) AppendFixedDecimals(out, f.scale, 10, decimalComma);
  }
}

}  // namespace tarvola::convert
