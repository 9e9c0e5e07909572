// The checks behind the run report: the kinds a record line has, the limits
// of the UTM grid, and the reading of a whole coordinate pair with its checks.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "convert/read/field_read.h"
#include "convert/model/findings.h"
#include "geodesy/constants.h"
#include "geodesy/geodesy.h"

namespace tarvola::convert {

using KindSet = std::uint16_t;

// Counted by the to-utm formats, per thread, while a block converts: points
// south of the equator written without a hemisphere (their northings carry
// the false northing, and nothing in the output says so).
inline thread_local std::uint64_t tSouthernPoints = 0;
constexpr KindSet Bit(FindingKind k) { return static_cast<KindSet>(1u << static_cast<unsigned>(k)); }

// A flagged record of a block: its offset in the block and its kinds, packed.
struct LineFlag {
  std::uint64_t packed;
  std::uint64_t offset() const { return packed >> 16; }
  KindSet kinds() const { return static_cast<KindSet>(packed & 0xFFFF); }
};

// The limits of the UTM grid, shared by the full checks below and the fast
// paths of the line formats.
inline bool InUtmBand(double latDeg) {
  return latDeg >= geodesy::UtmSouthLimitDeg && latDeg <= geodesy::UtmNorthLimitDeg;
}
inline bool InUtmZones(double zone) { return zone >= geodesy::FirstZone && zone <= geodesy::LastZone; }
inline bool InUtmEastings(double x) { return x >= geodesy::MinEasting && x <= geodesy::MaxEasting; }
inline bool InUtmNorthings(double y) { return y >= geodesy::MinNorthing && y <= geodesy::MaxNorthing; }
// Beyond 9 degrees from the central meridian the series drifts by
// centimetres: not a point of this zone. The meridian, -183 + 6 zone, is
// exact in doubles.
// Measured across 180 degrees where that is the short way.
inline bool NearZoneMeridian(double lonDeg, double zone) {
  return std::fabs(geodesy::LongitudeFromMeridian(lonDeg, zone) - geodesy::CentralMeridianDeg(zone)) <=
         geodesy::MaxDegreesFromMeridian;
}
// The longitude (degrees) a to-geo result writes: for a grid point of zones
// 1 to 60, the meridian within -180 .. 180 (west of zone 1's edge, east of
// zone 60's); anything else as the series gives it, with its findings.
// IsGridZone: the zone is a whole number from 1 to 60.
bool IsGridZone(double zone);
inline double WrittenLongitude(double lonDeg, double x, double y, double zone) {
  return InUtmEastings(x) && InUtmNorthings(y) && IsGridZone(zone) ? geodesy::WithinHalfCircle(lonDeg) : lonDeg;
}
// A grid point of the zone that converts to a place inside it.
inline bool InZoneGrid(double x, double y, double zone, double latDeg, double lonDeg) {
  return InUtmEastings(x) && InUtmNorthings(y) && InUtmBand(latDeg) && NearZoneMeridian(lonDeg, zone);
}

// The kinds of one record line, and what each kind is about.
struct LineCheck {
  KindSet kinds = 0;
  // Set only for the kinds in kinds: left unset, a clean line costs nothing.
  std::array<FindingSubject, kFindingKinds> subject;
  std::array<double, kFindingKinds> value;

  void add(FindingKind k, FindingSubject s, double v) {
    if (kinds & Bit(k)) return;
    kinds |= Bit(k);
    subject[static_cast<std::size_t>(k)] = s;
    value[static_cast<std::size_t>(k)] = v;
  }
};

// Calls sink(finding) for each kind of the check, in the kinds' order, on
// line number with the text textOf(subject) gives.
template <typename TextOf, typename Sink>
void ForEachFinding(const LineCheck& c, std::uint64_t number, TextOf textOf, Sink sink) {
  for (std::size_t k = 0; k < kFindingKinds; ++k) {
    if (!(c.kinds & (1u << k))) continue;
    Finding finding;
    finding.line = number;
    finding.kind = static_cast<FindingKind>(k);
    finding.subject = c.subject[k];
    finding.value = c.value[k];
    SetFindingText(finding, textOf(finding.subject));
    sink(std::move(finding));
  }
}

// A longitude/latitude pair read as the conversions read it, with its checks
// (no short-line: that is the record's).
struct GeoRecord {
  double lonDeg = 0;
  double latDeg = 0;
  double zone = 0;  // UTMZoneOfLongitude(lonDeg)
  LineCheck check;
};
GeoRecord ReadGeoPair(std::string_view first, std::string_view second, bool latFirst, bool dms);
// The checks of two fields read in field order (a first); malformed is the
// kind of a field the form did not fit.
// zone: the zone the point is projected in; 0 for its longitude's own,
// -1 for the standard exceptions. A given zone is checked by the distance from
// its central meridian.
GeoRecord CheckGeoPair(const GeoFieldRead& a, const GeoFieldRead& b, bool latFirst, FindingKind malformed,
                       int zone = 0);

// The grid checks of an easting x and northing y that converted to latDeg,
// lonDeg in zone.
// bandKnown: the latitude's band is known to fit (a point of an MGRS
// reference, whose square's corner may lie a little beyond 80 S or 84 N).
void CheckUtmValues(LineCheck& c, double x, double y, double zone, double latDeg, double lonDeg,
                    bool bandKnown = false);
// With a zone forced on the points and MGRS references asked: the point's
// easting (as written, to millimetres) lies in the MGRS squares' columns
// (100 to 900 km), else the finding that leaves its reference empty.
void CheckMgrsColumns(LineCheck& c, double latDeg, double lonDeg, double zone);


}  // namespace tarvola::convert
