// How the batch and point conversions read coordinate fields, and the checks
// behind the run report: hemisphere letters, the strict forms of a number and
// of degree-minute-second text, and the ranges of the UTM grid.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "convert/record.h"
#include "convert/report.h"

namespace tarvola::convert {

using KindSet = std::uint8_t;
constexpr KindSet Bit(FindingKind k) { return static_cast<KindSet>(1u << static_cast<unsigned>(k)); }

// Spaces and tabs removed at both ends.
std::string_view TrimBlanks(std::string_view text);

inline bool IsDigitChar(char c) { return static_cast<unsigned char>(c - '0') < 10; }

// Exactly one number: [+-]?(d+(.d*)?|.d+)([eE][+-]?d+)?, nothing around it.
inline bool IsPlainNumber(std::string_view t) {
  // A plain pointer walk: this runs on every field of every file.
  const char* p = t.data();
  const char* const e = p + t.size();
  if (p != e && (*p == '+' || *p == '-')) ++p;
  const char* const start = p;
  while (p != e && IsDigitChar(*p)) ++p;
  std::size_t mantissaDigits = static_cast<std::size_t>(p - start);
  if (p != e && *p == '.') {
    const char* const fraction = ++p;
    while (p != e && IsDigitChar(*p)) ++p;
    mantissaDigits += static_cast<std::size_t>(p - fraction);
  }
  if (mantissaDigits == 0) return false;
  if (p == e) return true;
  if (*p != 'e' && *p != 'E') return false;
  ++p;
  if (p != e && (*p == '+' || *p == '-')) ++p;
  const char* const exponent = p;
  while (p != e && IsDigitChar(*p)) ++p;
  return p != exponent && p == e;
}

// Exactly [-]D[m1](sep M[m2](sep S[m3])?)? (see the report's rules): the last
// part may have a fraction, minutes and seconds are below 60.
bool IsDmsText(std::string_view text);

// The letters N, S, E and W, either case.
inline bool IsHemisphereLetter(char c) {
  switch (c) {
    case 'N': case 'S': case 'E': case 'W': case 'n': case 's': case 'e': case 'w':
      return true;
    default:
      return false;
  }
}

// The limits of the UTM grid, shared by the full checks below and the fast
// paths of the line formats.
inline bool InUtmBand(double latDeg) { return latDeg >= -80.0 && latDeg <= 84.0; }
inline bool InUtmZones(double zone) { return zone >= 1 && zone <= 60; }
inline bool InUtmEastings(double x) { return x >= 100000.0 && x <= 900000.0; }
inline bool InUtmNorthings(double y) { return y >= 0.0 && y <= 10000000.0; }
// Beyond 9 degrees from the central meridian the series drifts by
// centimetres: not a point of this zone.
inline bool NearZoneMeridian(double lonDeg, double zone) { return std::fabs(lonDeg - (-183.0 + zone * 6.0)) <= 9.0; }
// A grid point of the zone that converts to a place inside it.
inline bool InZoneGrid(double x, double y, double zone, double latDeg, double lonDeg) {
  return InUtmEastings(x) && InUtmNorthings(y) && InUtmBand(latDeg) && NearZoneMeridian(lonDeg, zone);
}

enum class Axis : std::uint8_t { Longitude, Latitude };

struct GeoFieldRead {
  double value = 0;          // what the conversion uses
  bool badLetter = false;    // a letter of the other axis, or a letter with a sign
  bool malformed = false;    // not a plain number (decimal) or not DMS text
};

// A longitude or latitude field: a hemisphere letter of its own axis (first or
// last character once trimmed) is removed and gives the sign of a non-zero
// value; otherwise the field is read as it stands.
GeoFieldRead ReadGeoField(std::string_view field, Axis axis, bool dms);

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

// The second coordinate field of a line cut by SplitRecord begins: the line
// has the comma before it (a field that never begins is a null view).
inline bool SecondFieldBegins(const RecordFields& f) { return f.second.data() != nullptr; }

// A longitude/latitude pair read as the conversions read it, with its checks
// (no short-line: that is the record's).
struct GeoRecord {
  double lonDeg = 0;
  double latDeg = 0;
  double zone = 0;  // UTMZoneOfLongitude(lonDeg)
  LineCheck check;
};
GeoRecord ReadGeoPair(std::string_view first, std::string_view second, bool latFirst, bool dms);
// The same for a record line cut into f; a short line gets short-line only.
GeoRecord ReadGeoRecord(const RecordFields& f, bool latFirst, bool dms);

// The grid checks of an easting x and northing y that converted to latDeg,
// lonDeg in zone.
void CheckUtmValues(LineCheck& c, double x, double y, double zone, double latDeg, double lonDeg);
// The checks of a UTM record line whose fields were read as x and y.
LineCheck CheckUtmRecord(const RecordFields& f, bool northFirst, double x, double y, double zone, double latDeg,
                         double lonDeg);

// The zone is a whole number from 1 to 60.
bool IsGridZone(double zone);

}  // namespace tarvola::convert
