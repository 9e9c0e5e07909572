// Reading a record of a formatted file: where its coordinates (and zone and
// hemisphere fields) stand, the fields cut on the stack where no quote can
// hide a delimiter, what the coordinates read as in the format's form with
// the hemisphere and zone fields applied, and the finding of each. The
// conversion (formatted_line.cpp) reads every record through this; it is
// written inline here so that the record walk compiles as one piece, as it
// runs for every record of a file. Internal to point/.
#pragma once

#include <algorithm>
#include <cctype>
#include <cmath>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "convert/point/formatted_line.h"
#include "convert/read/field_read.h"
#include "convert/read/line_check.h"
#include "convert/read/line_scan.h"
#include "convert/read/record_syntax.h"
#include "geodesy/constants.h"
#include "geodesy/geodesy.h"
#include "geodesy/mgrs.h"
#include "textformat/number_text.h"

namespace tarvola::convert::detail {

using namespace tarvola::geodesy;
using namespace tarvola::textformat;

inline constexpr KindSet kUnreadable =
    Bit(FindingKind::NotANumber) | Bit(FindingKind::NotDms) | Bit(FindingKind::NotMgrs);

// What --out-of-range acts on in a record's checks: a longitude or latitude
// beyond the globe (to-utm), a zone field that holds no zone (to-geo).
inline bool BeyondRange(const LineCheck& c, bool toUtm) {
  if (toUtm) return c.kinds & Bit(FindingKind::OutOfRange);
  const auto zoneField = [&c](FindingKind k) {
    return (c.kinds & Bit(k)) && c.subject[static_cast<std::size_t>(k)] == FindingSubject::ZoneField;
  };
  return zoneField(FindingKind::OutsideUtm) || zoneField(FindingKind::NotANumber);
}

// A field's text with its blanks, and the quotes around it, taken off.
inline std::string_view TrimQuotesAndBlanks(std::string_view t) {
  t = TrimFieldBlanks(t);
  if (t.size() >= 2 && t.front() == '"' && t.back() == '"') t = TrimFieldBlanks(t.substr(1, t.size() - 2));
  return t;
}

// Where the two coordinates of a record are: A is the longitude (to-utm) or
// the easting (to-geo), B the latitude or the northing. Spans are what the
// result replaces (three fields for DmsFields); texts are read unquoted.
// A field's text that is set before it is read, and left unset (not zeroed
// for every record) where the format never reads it.
struct SetText {
  const char* data;
  std::size_t size;
  SetText& operator=(std::string_view t) {
    data = t.data();
    size = t.size();
    return *this;
  }
  operator std::string_view() const { return std::string_view(data, size); }
};

struct Coordinates {
  bool aPresent = false, bPresent = false;
  bool unclosed = false;
  std::size_t aBegin = 0, aEnd = 0, bBegin = 0, bEnd = 0;
  // The fields of A and B: [0] always, [1] and [2] with three fields each.
  std::string_view a[1], b[1];
  SetText aMore[2], bMore[2];
  SetText zone, hemisphere;  // to-geo: the zone and hemisphere fields, when the format has them
  SetText latHemisphere, lonHemisphere;  // to-utm: the hemisphere letter fields
  bool pair = false;  // both coordinates in one field, replaced as one
  bool mgrs = false;  // to-geo: that field holds an MGRS reference
  bool aFirst = true;  // A comes before B in the record
  // The record's bytes: a field's text that lies in them may be read up to
  // the record's end (one unquoted into scratch may not).
  std::string_view record;
  const char* readableEnd(std::string_view t) const {
    const char* end = record.data() + record.size();
    return t.data() >= record.data() && t.data() + t.size() <= end ? end : nullptr;
  }
};

// What a format reads of each record, worked out once for the record.
struct Uses {
  bool columns, pair, zone, hemisphere, latHemisphere, lonHemisphere;
  std::size_t width;  // fields a coordinate takes
  std::size_t most;   // leading fields read
};

inline Uses UsesOf(const FormattedLine& f) {
  const FileFormat& fmt = f.format;
  Uses u{fmt.columns(),
         fmt.pairColumn.set() || fmt.mgrsColumn.set(),
         fmt.zoneColumn.set(),
         fmt.hemisphereColumn.set(),
         fmt.latHemisphereColumn.set(),
         fmt.lonHemisphereColumn.set(),
         std::size_t{fmt.form == NumberForm::DmsFields ? 3u : 1u},
         0};
  if (u.pair) {
    u.most = f.pairField + 1;
    return u;
  }
  u.most = u.columns ? std::max(f.firstField, f.secondField) + u.width : (f.skipLead ? 3 : 2);
  if (u.zone) u.most = std::max(u.most, f.zoneField + 1);
  if (u.hemisphere) u.most = std::max(u.most, f.hemisphereField + 1);
  if (u.latHemisphere) u.most = std::max(u.most, f.latHemisphereField + 1);
  if (u.lonHemisphere) u.most = std::max(u.most, f.lonHemisphereField + 1);
  return u;
}

// Where quoted fields are unquoted into: one set a thread, reused record
// after record (a record's texts are read before the next is located).
inline std::string* QuoteScratch() {
  thread_local std::string scratch[8];
  return scratch;
}

class Reader {
 public:
  explicit Reader(const FormattedLine& f) : f_(f), u_(UsesOf(f)) {}
  const Uses& uses() const { return u_; }
  const FormattedLine& line() const { return f_; }

  // Finds the coordinate fields; false when the record lacks one (a short
  // record). An empty record has no fields at all.
  bool Locate(std::string_view record, Coordinates& c) const;

 private:
  const FormattedLine& f_;
  const Uses u_;
};

template <typename F>
inline bool LocateIn(const FormattedLine& line, const Uses& uses, std::string_view record, Coordinates& c,
              std::span<const F> fields) {
  std::string* const scratch = F::kQuotable ? QuoteScratch() : nullptr;
  auto text = [&](const F& field, int k) -> std::string_view {
    if constexpr (F::kQuotable) {
      return FieldText(record, field, scratch[k]);
    } else {
      return record.substr(field.begin, field.end - field.begin);
    }
  };
  const std::size_t width = uses.width;
  if (uses.pair) {
    // Both in one field: its text replaced as a whole, inside its quotes.
    c.aFirst = true;
    if (line.pairField >= fields.size()) {
      c.aBegin = c.aEnd = c.bBegin = c.bEnd = record.size();
      return false;
    }
    const F& p = fields[line.pairField];
    c.aPresent = c.bPresent = true;
    if (line.format.mgrsColumn.set()) {
      // The reference's field, quotes and all, becomes two: longitude, latitude.
      c.aBegin = p.begin;
      c.aEnd = c.bBegin = c.bEnd = p.end;
      c.a[0] = c.b[0] = text(p, 0);
      c.pair = c.mgrs = true;
      return true;
    }
    c.aBegin = p.begin + (p.quoted ? 1 : 0);
    c.aEnd = c.bBegin = c.bEnd = p.quoted && !p.unclosed ? p.end - 1 : p.end;
    std::string_view one, two;
    if (!SplitPair(text(p, 0), line.format.decimalComma, one, two)) one = two = std::string_view();
    c.a[0] = line.format.pairLonFirst ? one : two;  // the longitude
    c.b[0] = line.format.pairLonFirst ? two : one;
    c.pair = true;
    return true;
  }
  std::size_t ia, ib;
  if (uses.columns) {
    ia = line.firstField;
    ib = line.secondField;
  } else {
    const std::size_t first = line.skipLead ? 1 : 0;
    ia = line.swapped ? first + 1 : first;
    ib = line.swapped ? first : first + 1;
  }
  c.aFirst = ia < ib;
  auto take = [&](std::size_t index, bool& present, std::size_t& begin, std::size_t& end, std::string_view& first,
                  SetText* more, int k0) {
    present = index + width <= fields.size();
    if (!present) {
      begin = end = record.size();
      for (std::size_t k = 1; k < width; ++k) more[k - 1] = std::string_view();
      return;
    }
    begin = fields[index].begin;
    end = fields[index + width - 1].end;
    first = text(fields[index], k0);
    for (std::size_t k = 1; k < width; ++k) more[k - 1] = text(fields[index + k], k0 + static_cast<int>(k));
  };
  take(ia, c.aPresent, c.aBegin, c.aEnd, c.a[0], c.aMore, 0);
  take(ib, c.bPresent, c.bBegin, c.bEnd, c.b[0], c.bMore, 3);
  bool extras = true;
  auto extra = [&](bool used, std::size_t index, SetText& t, int k) {
    if (!used) return;
    extras = extras && index < fields.size();
    t = index < fields.size() ? text(fields[index], k) : std::string_view();
  };
  extra(uses.zone, line.zoneField, c.zone, 6);
  extra(uses.hemisphere, line.hemisphereField, c.hemisphere, 7);
  extra(uses.latHemisphere, line.latHemisphereField, c.latHemisphere, 6);
  extra(uses.lonHemisphere, line.lonHemisphereField, c.lonHemisphere, 7);
  return c.aPresent && c.bPresent && extras;
}

inline GeoFieldRead ReadAngle(const FileFormat& format, std::string_view t, const SetText* more, Axis axis,
                              const char* readableEnd) {
  // Most fields: one plain number as it stands.
  if (GeoFieldRead r; format.form == NumberForm::Decimal && !format.decimalComma &&
                      ReadPlainNumberWithin(t, readableEnd, r.value)) {
    return r;
  }
  if (format.form == NumberForm::DmsFields) return ReadDmsFields(t, more[0], more[1], axis, format.decimalComma);
  return ReadFormField(t, axis, format.form, format.decimalComma, readableEnd);
}

// A grid field: a plain number (with the decimal mark traded).
inline double ReadGridField(const FileFormat& format, std::string_view t, bool& malformed, const char* readableEnd) {
  // Most fields: one plain number as it stands.
  if (double v; !format.decimalComma && ReadPlainNumberWithin(t, readableEnd, v)) {
    malformed = false;
    return v;
  }
  if (double v; format.decimalComma && ReadDecimalCommaPlain(t, readableEnd, v)) {
    malformed = false;
    return v;
  }
  std::string scratch;
  t = TrimFormBlanks(t);
  if (format.decimalComma) t = TradeDecimalMarks(t, scratch);
  malformed = !IsPlainNumber(TrimFieldBlanks(t));
  return ParseLeadingNumber(t);
}

inline bool Reader::Locate(std::string_view record, Coordinates& c) const {
  c.record = record;
  // Without quotes the fields after the last one read are never looked at
  // (with them a quote there may still never close). Most records have a
  // few fields and one delimiter byte: cut on the stack.
  FieldCut few[8];
  if (!f_.format.quotes && !f_.format.blankDelimited() && u_.most <= std::size(few)) {
    return LocateIn(f_, u_, record, c, std::span<const FieldCut>(few, SplitDelimited(record, f_.format.delimiter, few, u_.most)));
  }
  thread_local std::vector<Field> many;
  SplitFields(record, f_.fieldSyntax(), many, f_.format.quotes ? SIZE_MAX : u_.most);
  for (const Field& fl : many) c.unclosed = c.unclosed || fl.unclosed;
  return LocateIn(f_, u_, record, c, std::span<const Field>(many));
}

// A hemisphere letter in a field of its own gives its coordinate's sign;
// an empty field or another letter: read as written, with its finding. A
// sign written against the letter (-48.1173 beside N) is read as the letter
// says, with the finding the same text in one field gets.
inline void ApplyHemisphereField(GeoFieldRead& v, std::string_view coordinate, std::string_view field,
                                 std::string_view plus, std::string_view minus) {
  const std::string_view t = TrimQuotesAndBlanks(field);
  const char letter = t.size() == 1 ? AsciiUpper(t[0]) : '\0';
  const std::string_view written = TrimQuotesAndBlanks(coordinate);
  const char sign = written.empty() ? '\0' : written.front();
  if (letter != '\0' && plus.find(letter) != std::string_view::npos) {
    v.value = std::fabs(v.value);
    v.badLetter = v.badLetter || sign == '-';
  } else if (letter != '\0' && minus.find(letter) != std::string_view::npos) {
    v.value = -std::fabs(v.value);
    v.badLetter = v.badLetter || sign == '+';
  } else {
    v.badLetter = true;
  }
}

// An NMEA sentence ("$GPGGA,...*47": '$', five capitals, a checksum of two
// hexadecimal digits after '*') whose checksum does not match the XOR of its
// bytes between '$' and '*': the stated digits and the computed checksum.
// A record without a checksum is read as it stands.
inline bool NmeaChecksumWrong(std::string_view record, std::string_view& stated, unsigned& computed) {
  record = TrimFieldBlanks(record);
  if (record.size() < 10 || record[0] != '$') return false;
  for (std::size_t i = 1; i <= 5; ++i) {
    if (record[i] < 'A' || record[i] > 'Z') return false;
  }
  const std::size_t star = record.size() - 3;
  if (record[star] != '*') return false;
  auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
  if (!hex(record[star + 1]) || !hex(record[star + 2])) return false;
  unsigned sum = 0;
  for (std::size_t i = 1; i < star; ++i) sum ^= static_cast<unsigned char>(record[i]);
  const unsigned given = static_cast<unsigned>(std::stoul(std::string(record.substr(star + 1, 2)), nullptr, 16));
  if (given == sum) return false;
  stated = record.substr(star + 1, 2);
  computed = sum;
  return true;
}

// A record's longitude and latitude (degrees) as the format reads them, with
// their findings and zone.
inline GeoRecord ReadGeo(const Reader& reader, const Coordinates& c) {
  const FormattedLine& f = reader.line();
  GeoFieldRead lon = ReadAngle(reader.line().format, c.a[0], c.aMore, Axis::Longitude, c.readableEnd(c.a[0]));
  GeoFieldRead lat = ReadAngle(reader.line().format, c.b[0], c.bMore, Axis::Latitude, c.readableEnd(c.b[0]));
  // A coordinate that cannot be read has its own finding: its letter's
  // field is not looked at.
  if (reader.uses().latHemisphere && !lat.malformed) ApplyHemisphereField(lat, c.b[0], c.latHemisphere, "N", "S");
  if (reader.uses().lonHemisphere && !lon.malformed) ApplyHemisphereField(lon, c.a[0], c.lonHemisphere, "E", "WO");
  if (f.format.wrapLongitude && lon.value > 180.0 && lon.value <= 360.0) lon.value = lon.value - 360.0;
  if (f.format.westPositive) lon.value = -lon.value;
  const FindingKind malformed = f.format.form == NumberForm::Decimal ? FindingKind::NotANumber : FindingKind::NotDms;
  const int zone = f.format.zone > 0 ? f.format.zone : f.format.exceptions ? -1 : 0;
  // Most records: two numbers read as they are, of a point inside the grid,
  // which the whole check would find clean.
  if (!lon.malformed && !lat.malformed && !lon.badLetter && !lat.badLetter && InUtmBand(lat.value) &&
      lon.value >= -180.0 && lon.value <= 180.0 && zone == 0) {
    GeoRecord r;
    r.lonDeg = lon.value;
    r.latDeg = lat.value;
    r.zone = UTMZoneOfLongitude(lon.value);
    if (InUtmZones(r.zone)) return r;
  }
  GeoRecord r = c.aFirst ? CheckGeoPair(lon, lat, false, malformed, zone) : CheckGeoPair(lat, lon, true, malformed, zone);
  if (f.format.mgrs && zone > 0) CheckMgrsColumns(r.check, r.latDeg, r.lonDeg, r.zone);
  // A hemisphere field that holds no hemisphere letter at all ("Q"): the
  // finding is about that field, not its coordinate.
  auto noLetter = [](std::string_view field) {
    const std::string_view t = TrimQuotesAndBlanks(field);
    return t.size() == 1 && !IsHemisphereLetter(t[0]) && std::isalpha(static_cast<unsigned char>(t[0]));
  };
  constexpr auto kLetter = static_cast<std::size_t>(FindingKind::HemisphereLetter);
  if ((r.check.kinds & Bit(FindingKind::HemisphereLetter)) &&
      ((reader.uses().latHemisphere && noLetter(c.latHemisphere)) ||
       (reader.uses().lonHemisphere && noLetter(c.lonHemisphere)))) {
    r.check.subject[kLetter] = FindingSubject::HemisphereField;
  }
  return r;
}

// The latitude bands' letters from 80 S, 8 degrees each (X: 12).
inline constexpr std::string_view kBands = "CDEFGHJKLMNPQRSTUVWX";

// A record's zone as its zone and hemisphere fields (or the run's settings)
// give it, with their findings.
struct RecordZone {
  double zone = 0;
  bool south = false;
  char band = 0;  // a band letter other than N and S
};

inline RecordZone ReadRecordZone(const FormattedLine& f, const Coordinates& c, LineCheck& check) {
  RecordZone z{f.zone, f.south, 0};
  bool letterGiven = false;
  using S = FindingSubject;
  if (f.format.zoneColumn.set()) {
    const std::string_view t = TrimFieldBlanks(c.zone);
    std::size_t digits = 0;
    while (digits < t.size() && t[digits] >= '0' && t[digits] <= '9') ++digits;
    const std::string_view rest = TrimFieldBlanks(t.substr(digits));
    const char letter = rest.size() == 1 ? static_cast<char>(rest[0] >= 'a' && rest[0] <= 'z' ? rest[0] - 32 : rest[0]) : 0;
    z.zone = ParseLeadingNumber(t);
    const bool band = letter != 0 && letter != 'N' && letter != 'S' && kBands.find(letter) != std::string_view::npos;
    if (digits == 0 || (!rest.empty() && letter != 'N' && letter != 'S' && !band)) {
      check.add(FindingKind::NotANumber, S::ZoneField, z.zone);
    } else if (letter != 0) {
      letterGiven = true;
      z.south = letter == 'S' || (band && letter < 'N');
      if (band) z.band = letter;
    }
    if (!IsGridZone(z.zone)) check.add(FindingKind::OutsideUtm, S::ZoneField, z.zone);
  }
  if (!letterGiven && f.format.hemisphereColumn.set()) {
    std::string h(TrimFieldBlanks(c.hemisphere));
    for (char& ch : h) ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch);
    if (h == "n" || h == "north") {
      z.south = false;
    } else if (h == "s" || h == "south") {
      z.south = true;
    } else {
      check.add(FindingKind::NotANumber, S::HemisphereField, 0);
    }
  }
  return z;
}

struct GridValues {
  double x = 0, y = 0, latDeg = 0, lonDeg = 0;
  double zone = 0;  // the record's zone, its own or the run's
  LineCheck check;
};

// A record's easting and northing (metres), its zone, and the point they
// give (degrees), with their findings.
inline GridValues ReadGrid(const Reader& reader, const Coordinates& c) {
  const FormattedLine& f = reader.line();
  GridValues g;
  if (c.mgrs) {
    // Zone, hemisphere, easting and northing all from the reference.
    using S = FindingSubject;
    const auto p = ReadMgrs(c.a[0], f.format.mgrsCentre);
    if (!p) {
      g.x = g.y = g.latDeg = g.lonDeg = std::nan("");
      g.check.add(FindingKind::NotMgrs, S::MgrsReference, g.x);
      return g;
    }
    g.x = p->easting;
    g.y = p->northing;
    g.zone = p->zone;
    const LatLon ll = UTMXYToLatLon(g.x, g.y, g.zone, p->south);
    g.lonDeg = WrittenLongitude(RadToDeg(ll.lon), g.x, g.y, g.zone);
    g.latDeg = RadToDeg(ll.lat);
    // The reference's square reaches its band (ReadMgrs holds it to that).
    CheckUtmValues(g.check, g.x, g.y, g.zone, g.latDeg, g.lonDeg, true);
    return g;
  }
  bool badX = false, badY = false;
  g.x = ReadGridField(f.format, c.a[0], badX, c.readableEnd(c.a[0]));
  g.y = ReadGridField(f.format, c.b[0], badY, c.readableEnd(c.b[0]));
  using S = FindingSubject;
  if (c.aFirst) {
    if (badX) g.check.add(FindingKind::NotANumber, S::Easting, g.x);
    if (badY) g.check.add(FindingKind::NotANumber, S::Northing, g.y);
  } else {
    if (badY) g.check.add(FindingKind::NotANumber, S::Northing, g.y);
    if (badX) g.check.add(FindingKind::NotANumber, S::Easting, g.x);
  }
  const RecordZone z = ReadRecordZone(f, c, g.check);
  const LatLon ll = UTMXYToLatLon(g.x, g.y, z.zone, z.south);
  g.lonDeg = WrittenLongitude(RadToDeg(ll.lon), g.x, g.y, z.zone);
  g.latDeg = RadToDeg(ll.lat);
  g.zone = z.zone;
  CheckUtmValues(g.check, g.x, g.y, z.zone, g.latDeg, g.lonDeg);
  if (z.band != 0) {
    const double south = geodesy::UtmSouthLimitDeg + 8.0 * static_cast<double>(kBands.find(z.band));
    const double north = z.band == 'X' ? geodesy::UtmNorthLimitDeg : south + 8.0;
    const bool inside = g.latDeg >= south && (z.band == 'X' ? g.latDeg <= north : g.latDeg < north);
    if (!inside) g.check.add(FindingKind::OutsideUtm, S::LatitudeBand, g.latDeg);
  }
  return g;
}

}  // namespace tarvola::convert::detail
