#include "convert/point/formatted_line.h"

#include <span>
#include <tuple>

#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#include "convert/read/line_scan.h"
#include "geodesy/constants.h"
#include "geodesy/geodesy.h"
#include "convert/point/point.h"
#include "geodesy/mgrs.h"
#include "textformat/dms_text.h"
#include "textformat/number_text.h"

namespace tarvola::convert {
namespace {

using namespace tarvola::geodesy;
using namespace tarvola::textformat;

constexpr KindSet kUnreadable = Bit(FindingKind::NotANumber) | Bit(FindingKind::NotDms) | Bit(FindingKind::NotMgrs);

// What --out-of-range acts on in a record's checks: a longitude or latitude
// beyond the globe (to-utm), a zone field that holds no zone (to-geo).
bool BeyondRange(const LineCheck& c, bool toUtm) {
  if (toUtm) return c.kinds & Bit(FindingKind::OutOfRange);
  const auto zoneField = [&c](FindingKind k) {
    return (c.kinds & Bit(k)) && c.subject[static_cast<std::size_t>(k)] == FindingSubject::ZoneField;
  };
  return zoneField(FindingKind::OutsideUtm) || zoneField(FindingKind::NotANumber);
}

std::string_view TrimQuotesAndBlanks(std::string_view t) {
  t = TrimFieldBlanks(t);
  if (t.size() >= 2 && t.front() == '"' && t.back() == '"') t = TrimFieldBlanks(t.substr(1, t.size() - 2));
  return t;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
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

Uses UsesOf(const FormattedLine& f) {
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
std::string* QuoteScratch() {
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
  bool Locate(std::string_view record, Coordinates& c) const {
    c.record = record;
    // Without quotes the fields after the last one read are never looked at
    // (with them a quote there may still never close). Most records have a
    // few fields and one delimiter byte: cut on the stack.
    FieldCut few[8];
    if (!f_.format.quotes && !f_.format.blankDelimited() && u_.most <= std::size(few)) {
      return LocateIn(record, c, std::span<const FieldCut>(few, SplitDelimited(record, f_.format.delimiter, few, u_.most)));
    }
    thread_local std::vector<Field> many;
    SplitFields(record, f_.fieldSyntax(), many, f_.format.quotes ? SIZE_MAX : u_.most);
    for (const Field& fl : many) c.unclosed = c.unclosed || fl.unclosed;
    return LocateIn(record, c, std::span<const Field>(many));
  }

 private:
  template <typename F>
  bool LocateIn(std::string_view record, Coordinates& c, std::span<const F> fields) const {
    std::string* const scratch = F::kQuotable ? QuoteScratch() : nullptr;
    auto text = [&](const F& field, int k) -> std::string_view {
      if constexpr (F::kQuotable) {
        return FieldText(record, field, scratch[k]);
      } else {
        return record.substr(field.begin, field.end - field.begin);
      }
    };
    const std::size_t width = u_.width;
    if (u_.pair) {
      // Both in one field: its text replaced as a whole, inside its quotes.
      c.aFirst = true;
      if (f_.pairField >= fields.size()) {
        c.aBegin = c.aEnd = c.bBegin = c.bEnd = record.size();
        return false;
      }
      const F& p = fields[f_.pairField];
      c.aPresent = c.bPresent = true;
      if (f_.format.mgrsColumn.set()) {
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
      if (!SplitPair(text(p, 0), f_.format.decimalComma, one, two)) one = two = std::string_view();
      c.a[0] = f_.format.pairLonFirst ? one : two;  // the longitude
      c.b[0] = f_.format.pairLonFirst ? two : one;
      c.pair = true;
      return true;
    }
    std::size_t ia, ib;
    if (u_.columns) {
      ia = f_.firstField;
      ib = f_.secondField;
    } else {
      const std::size_t first = f_.skipLead ? 1 : 0;
      ia = f_.swapped ? first + 1 : first;
      ib = f_.swapped ? first : first + 1;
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
    extra(u_.zone, f_.zoneField, c.zone, 6);
    extra(u_.hemisphere, f_.hemisphereField, c.hemisphere, 7);
    extra(u_.latHemisphere, f_.latHemisphereField, c.latHemisphere, 6);
    extra(u_.lonHemisphere, f_.lonHemisphereField, c.lonHemisphere, 7);
    return c.aPresent && c.bPresent && extras;
  }

 public:
  GeoFieldRead ReadAngle(std::string_view t, const SetText* more, Axis axis, const char* readableEnd) const {
    // Most fields: one plain number as it stands.
    if (GeoFieldRead r; f_.format.form == NumberForm::Decimal && !f_.format.decimalComma &&
                        ReadPlainNumberWithin(t, readableEnd, r.value)) {
      return r;
    }
    if (f_.format.form == NumberForm::DmsFields) return ReadDmsFields(t, more[0], more[1], axis, f_.format.decimalComma);
    return ReadFormField(t, axis, f_.format.form, f_.format.decimalComma, readableEnd);
  }

  // A grid field: a plain number (with the decimal mark traded).
  double ReadGrid(std::string_view t, bool& malformed, const char* readableEnd) const {
    // Most fields: one plain number as it stands.
    if (double v; !f_.format.decimalComma && ReadPlainNumberWithin(t, readableEnd, v)) {
      malformed = false;
      return v;
    }
    if (double v; f_.format.decimalComma && ReadDecimalCommaPlain(t, readableEnd, v)) {
      malformed = false;
      return v;
    }
    std::string scratch;
    t = TrimFormBlanks(t);
    if (f_.format.decimalComma) t = TradeDecimalMarks(t, scratch);
    malformed = !IsPlainNumber(TrimFieldBlanks(t));
    return ParseLeadingNumber(t);
  }

 private:
  const FormattedLine& f_;
  const Uses u_;
};

// A hemisphere letter in a field of its own gives its coordinate's sign;
// an empty field or another letter: read as written, with its finding.
void ApplyHemisphereField(GeoFieldRead& v, std::string_view field, std::string_view plus, std::string_view minus) {
  const std::string_view t = TrimQuotesAndBlanks(field);
  const char letter = t.size() == 1 ? AsciiUpper(t[0]) : '\0';
  if (letter != '\0' && plus.find(letter) != std::string_view::npos) {
    v.value = std::fabs(v.value);
  } else if (letter != '\0' && minus.find(letter) != std::string_view::npos) {
    v.value = -std::fabs(v.value);
  } else {
    v.badLetter = true;
  }
}

GeoRecord ReadGeo(const Reader& reader, const Coordinates& c) {
  const FormattedLine& f = reader.line();
  GeoFieldRead lon = reader.ReadAngle(c.a[0], c.aMore, Axis::Longitude, c.readableEnd(c.a[0]));
  GeoFieldRead lat = reader.ReadAngle(c.b[0], c.bMore, Axis::Latitude, c.readableEnd(c.b[0]));
  // A coordinate that cannot be read has its own finding: its letter's
  // field is not looked at.
  if (reader.uses().latHemisphere && !lat.malformed) ApplyHemisphereField(lat, c.latHemisphere, "N", "S");
  if (reader.uses().lonHemisphere && !lon.malformed) ApplyHemisphereField(lon, c.lonHemisphere, "E", "WO");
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
  return c.aFirst ? CheckGeoPair(lon, lat, false, malformed, zone) : CheckGeoPair(lat, lon, true, malformed, zone);
}

// The latitude bands' letters from 80 S, 8 degrees each (X: 12).
constexpr std::string_view kBands = "CDEFGHJKLMNPQRSTUVWX";

// A record's zone as its zone and hemisphere fields (or the run's settings)
// give it, with their findings.
struct RecordZone {
  double zone = 0;
  bool south = false;
  char band = 0;  // a band letter other than N and S
};

RecordZone ReadRecordZone(const FormattedLine& f, const Coordinates& c, LineCheck& check) {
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

GridValues ReadGrid(const Reader& reader, const Coordinates& c) {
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
    g.lonDeg = RadToDeg(ll.lon);
    g.latDeg = RadToDeg(ll.lat);
    CheckUtmValues(g.check, g.x, g.y, g.zone, g.latDeg, g.lonDeg);
    return g;
  }
  bool badX = false, badY = false;
  g.x = reader.ReadGrid(c.a[0], badX, c.readableEnd(c.a[0]));
  g.y = reader.ReadGrid(c.b[0], badY, c.readableEnd(c.b[0]));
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
  g.lonDeg = RadToDeg(ll.lon);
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

// The kinds of a record, with the field texts the findings quote.
struct RecordCheck {
  LineCheck check;
  bool shortRecord = false;
};

template <typename Sink>
void AppendDecimal(Sink& out, std::size_t from, bool decimalComma) {
  if (!decimalComma) return;
  for (char* p = out.data() + from, *e = out.data() + out.size();
       (p = static_cast<char*>(std::memchr(p, '.', static_cast<std::size_t>(e - p)))) != nullptr; ++p) {
    *p = ',';
  }
}

// Where a record's output is written: straight into the block's text, or
// into a line on the stack that goes into the text in one piece (one copy in
// place of one for every piece).
class TextSink {
 public:
  explicit TextSink(std::string& s) : s_(s) {}
  void append(std::string_view t) { s_.append(t); }
  void push_back(char c) { s_.push_back(c); }
  std::size_t size() const { return s_.size(); }
  char* data() { return s_.data(); }
  void rounded(double x, int n, bool blank) { AppendSignedRounded(s_, x, n, blank); }
  void number(double x, bool blank) { AppendSignedNumber(s_, x, blank); }
  std::string& text() { return s_; }

 private:
  std::string& s_;
};

class LineSink {
 public:
  // Room for the record's own bytes up to kMostRecord and what a plain
  // format adds: the zone, two numbers, delimiters and a line end.
  static constexpr std::size_t kMostRecord = 512;
  void append(std::string_view t) {
    Copy(p_, t.data(), t.size());
    p_ += t.size();
  }
  void push_back(char c) { *p_++ = c; }
  std::size_t size() const { return static_cast<std::size_t>(p_ - line_); }
  char* data() { return line_; }
  void rounded(double x, int n, bool blank) { p_ = WriteSignedRounded(p_, x, n, blank); }
  void number(double x, bool blank) { p_ = WriteSignedNumber(p_, x, blank); }
  std::string_view line() const { return std::string_view(line_, size()); }

 private:
  // Most pieces are a few bytes: two overlapping words, no call, and no byte
  // read or written outside the piece.
  static void Copy(char* to, const char* from, std::size_t n) {
    if (n >= 8 && n <= 16) {
      std::uint64_t a, b;
      std::memcpy(&a, from, 8);
      std::memcpy(&b, from + n - 8, 8);
      std::memcpy(to, &a, 8);
      std::memcpy(to + n - 8, &b, 8);
    } else if (n >= 4 && n < 8) {
      std::uint32_t a, b;
      std::memcpy(&a, from, 4);
      std::memcpy(&b, from + n - 4, 4);
      std::memcpy(to, &a, 4);
      std::memcpy(to + n - 4, &b, 4);
    } else if (n > 0 && n < 4) {
      to[0] = from[0];
      to[n / 2] = from[n / 2];
      to[n - 1] = from[n - 1];
    } else if (n > 16) {
      std::memcpy(to, from, n);
    }
  }
  char line_[kMostRecord + 4 * (kMaxSignedNumberText + 8)];
  char* p_ = line_;
};

// Replaces A's span with a and B's with b, in the order they stand, keeping
// every other byte of the record.
template <typename Sink, typename WriteA, typename WriteB>
void WriteReplaced(Sink& out, std::string_view record, const Coordinates& c, WriteA writeA, WriteB writeB) {
  const bool aFirst = c.aBegin < c.bBegin || (c.aBegin == c.bBegin && c.aFirst);
  const std::size_t firstBegin = aFirst ? c.aBegin : c.bBegin, firstEnd = aFirst ? c.aEnd : c.bEnd;
  const std::size_t secondBegin = aFirst ? c.bBegin : c.aBegin, secondEnd = aFirst ? c.bEnd : c.aEnd;
  out.append(record.substr(0, firstBegin));
  aFirst ? writeA() : writeB();
  out.append(record.substr(firstEnd, secondBegin - firstEnd));
  aFirst ? writeB() : writeA();
  out.append(record.substr(secondEnd));
}

// The original positions (no coordinate-field options): a separator stands
// for each field the record lacks, and one is always written before the tail;
// emptyLead writes the empty lead field (to-geo without a lead) first.
template <typename Sink, typename WriteA, typename WriteB>
void WriteOriginalPositions(Sink& out, std::string_view record, const Coordinates& c, bool aFirst, bool skipLead,
                            bool emptyLead, char d, WriteA writeA, WriteB writeB) {
  const std::size_t firstBegin = aFirst ? c.aBegin : c.bBegin, firstEnd = aFirst ? c.aEnd : c.bEnd;
  const std::size_t secondBegin = aFirst ? c.bBegin : c.aBegin, secondEnd = aFirst ? c.bEnd : c.aEnd;
  const bool firstPresent = aFirst ? c.aPresent : c.bPresent, secondPresent = aFirst ? c.bPresent : c.aPresent;
  if (emptyLead) out.push_back(d);
  out.append(record.substr(0, firstBegin));
  if (!firstPresent && skipLead) out.push_back(d);
  aFirst ? writeA() : writeB();
  if (secondPresent) {
    out.append(record.substr(firstEnd, secondBegin - firstEnd));
  } else {
    out.push_back(d);
  }
  aFirst ? writeB() : writeA();
  if (secondEnd < record.size()) {
    out.append(record.substr(secondEnd));
  } else {
    out.push_back(d);
  }
}

}  // namespace

bool FormattedLine::isComment(std::string_view record) const { return IsCommentRecord(record, format.comment); }


StartRecords ReadStartRecords(std::string_view bytes, bool complete, const FileFormat& format, bool header,
                              std::size_t most) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  const RecordSyntax syntax = RecordSyntax::Of(format);
  StartRecords out;
  std::size_t at = 0, copied = 0;
  RecordEnd end;
  while (at < bytes.size() && out.records.size() < most) {
    const bool found = FindRecordEnd(bytes, at, syntax, complete, end);
    if (!found && !complete && end.next >= bytes.size()) break;  // cut by the start's end
    const std::string_view record = bytes.substr(at, end.textEnd - at);
    at = end.next;
    // As a run reads its head: the first skip records, comments among them,
    // are copied; a comment anywhere is copied; the header is the first
    // record after them.
    using Role = StartRecords::Role;
    if (copied < format.skip) {
      ++copied;
      out.lines.push_back({record, Role::Skipped});
      continue;
    }
    if (IsCommentRecord(record, format.comment)) {
      out.lines.push_back({record, Role::Comment});
      continue;
    }
    if (header && !out.header) {
      out.header = record;
      out.lines.push_back({record, Role::Header});
      continue;
    }
    out.records.push_back(record);
    out.lines.push_back({record, Role::Record});
  }
  return out;
}

namespace {

// One record through the reader of its format (made once a block).
// Where ConvertRecord puts the point it read, while a block's points are
// collected (nullptr otherwise): a pointer per thread keeps the record's
// signature, and its cost, as it is when no map is asked for.
thread_local RunPoint* tPoint = nullptr;

// Points tPoint at p for a scope. A point whose coordinates are not read
// keeps the NaN it starts with.
class Collecting {
 public:
  explicit Collecting(RunPoint* p) { tPoint = p; }
  ~Collecting() { tPoint = nullptr; }
  Collecting(const Collecting&) = delete;
  Collecting& operator=(const Collecting&) = delete;
};

constexpr double kNotRead = std::numeric_limits<double>::quiet_NaN();
bool Read(const RunPoint& p) { return std::isfinite(p.lon) && std::isfinite(p.lat); }

// One body for each direction: the other direction's branches fold away.
template <bool toUtm>
KindSet ConvertRecordTo(const Reader& reader, std::string_view record, std::string& out) {
  const FormattedLine& line = reader.line();
  const FileFormat& format = line.format;
  const bool check = line.check, swapped = line.swapped, skipLead = line.skipLead;
  const bool dmsOut = line.dmsOut;
  auto lineEnd = [&line] { return line.lineEnd(); };
  const char d = format.delimiter;
  Coordinates c;
  const bool complete = reader.Locate(record, c);
  const bool columns = reader.uses().columns;
  // An empty line (with blanks as the delimiter, one of blanks only) holds no
  // record: it is written as it is.
  if (record.empty() || (format.blankDelimited() && record.find_first_not_of(" \t") == std::string_view::npos)) {
    out.append(record);
    out.append(lineEnd());
    return 0;
  }
  // Copied as read: a quote that never closes, a record that lacks a chosen
  // field, and with Copy a record whose fields cannot be read.
  // The fields to-utm adds, left empty.
  auto emptyAdded = [&] {
    if (!toUtm) return;
    out.push_back(d);
    if (format.hemisphereField) out.push_back(d);
    if (format.mgrs) out.push_back(d);
  };
  auto copyAsRead = [&] {
    emptyAdded();
    out.append(record);
    out.append(lineEnd());
  };
  if (c.unclosed) {
    // The record runs to the end of the file, its last line end included:
    // copied as it is, nothing added.
    emptyAdded();
    out.append(record);
    return Bit(FindingKind::UnclosedQuote);
  }
  if (!complete && columns) {
    copyAsRead();
    return Bit(FindingKind::ShortLine);
  }
  // The values and their kinds; what the bad-lines setting makes of a record
  // whose fields cannot be read: Copy copies it, Empty leaves its results empty.
  const GeoRecord geo = toUtm ? ReadGeo(reader, c) : GeoRecord{};
  const GridValues grid = toUtm ? GridValues{} : ReadGrid(reader, c);
  const KindSet kinds = !check ? 0 : !complete ? Bit(FindingKind::ShortLine) : (toUtm ? geo.check : grid.check).kinds;
  if (RunPoint* const p = tPoint) {
    p->lon = toUtm ? geo.lonDeg : grid.lonDeg;
    p->lat = toUtm ? geo.latDeg : grid.latDeg;
    p->kinds = kinds;
  }
  const bool unreadable = kinds & kUnreadable;
  const bool beyond = check && format.outOfRange != BadLines::Convert && BeyondRange(toUtm ? geo.check : grid.check, toUtm);
  if ((unreadable && format.badLines == BadLines::Copy) || (beyond && format.outOfRange == BadLines::Copy)) {
    copyAsRead();
    return kinds;
  }
  const bool empty = (unreadable && format.badLines == BadLines::Empty) || (beyond && format.outOfRange == BadLines::Empty);
  auto write = [&](auto& out) {
    // Grid convergence and point scale, after the coordinate written last.
    // The record's place of A (longitude or easting) among the two written:
    // the one written last takes the factors after it.
    const bool aLast = !c.pair && (columns ? c.aBegin > c.bBegin : swapped);
    auto factors = [&](double latDeg, double lonDeg, double zone) {
      if constexpr (std::is_same_v<std::decay_t<decltype(out)>, TextSink>) {
        if (!format.convergence && !format.scale) return;
        AppendGridFactors(out.text(), empty ? std::nan("") : latDeg, lonDeg, zone, format.convergence, format.scale, d,
                          format.decimalComma);
      }
    };
    if (toUtm) {
      const GeoRecord& g = geo;
      const UTMXY u = LatLonToUTMXY(DegToRad(g.latDeg), DegToRad(g.lonDeg), g.zone);
      if (!empty && !format.hemisphereField && g.latDeg < 0) ++tSouthernPoints;
      if (!empty) out.number(g.zone, false);
      out.push_back(d);
      if (format.hemisphereField) {
        if (!empty) out.push_back(g.latDeg < 0 ? 'S' : 'N');
        out.push_back(d);
      }
      if (format.mgrs) {
        // From the zone, easting and northing as written beside it.
        if (!empty) out.append(MgrsAsWritten(g.zone, g.latDeg, u.xxx, u.yyy, format.mgrsDigits));
        out.push_back(d);
      }
      auto metres = [&](double v) {
        const std::size_t at = out.size();
        if (!empty) out.rounded(v, FileGridDecimals, false);
        AppendDecimal(out, at, format.decimalComma);
      };
      auto easting = [&] {
        metres(u.xxx);
        if (aLast) factors(g.latDeg, g.lonDeg, g.zone);
      };
      auto northing = [&] {
        metres(u.yyy);
        if (!aLast) factors(g.latDeg, g.lonDeg, g.zone);
      };
      if (c.pair) {
        // Easting and northing in the field of both: the run's delimiter between
        // them inside its quotes, a blank without.
        const bool quoted = c.aBegin > 0 && record[c.aBegin - 1] == '"';
        WriteReplaced(out, record, c, [&] { easting(); out.push_back(quoted ? d : ' '); }, northing);
      } else if (columns) {
        WriteReplaced(out, record, c, easting, northing);
      } else {
        WriteOriginalPositions(out, record, c, !swapped, skipLead, false, d, easting, northing);
      }
      out.append(lineEnd());
      return;
    }

    const GridValues& g = grid;
    auto angle = [&](double deg) {
      if (empty) return;
      const std::size_t at = out.size();
      if (dmsOut) {
        std::string text = DEGtoDMS(deg);
        if (columns && !text.empty() && text.front() == ' ') text.erase(0, 1);
        for (const char ch : text) {
          if (ch == kDegreeSign && format.utf8Degree) {
            out.append("\xC2\xB0");
          } else {
            out.push_back(ch);
          }
        }
      } else {
        out.rounded(deg, GeoDecimals, !columns);
      }
      AppendDecimal(out, at, format.decimalComma);
    };
    auto longitude = [&] {
      angle(g.lonDeg);
      if (aLast) factors(g.latDeg, g.lonDeg, g.zone);
    };
    auto latitude = [&] {
      angle(g.latDeg);
      if (!aLast) factors(g.latDeg, g.lonDeg, g.zone);
    };
    if (c.mgrs) {
      WriteReplaced(out, record, c, [&] { longitude(); out.push_back(d); }, latitude);
    } else if (columns) {
      WriteReplaced(out, record, c, longitude, latitude);
    } else {
      // The lead field and its separator are always written: empty without one.
      WriteOriginalPositions(out, record, c, !swapped, skipLead, !skipLead, d, longitude, latitude);
    }
    out.append(lineEnd());
  };
  // What a plain format writes fits the line on the stack; the options that
  // add more (factors, MGRS, DMS, the hemisphere) write into the text.
  if (record.size() <= LineSink::kMostRecord && !format.convergence && !format.scale && !format.mgrs &&
      !format.hemisphereField && !dmsOut) {
    LineSink sink;
    write(sink);
    out.append(sink.line());
  } else {
    TextSink sink(out);
    write(sink);
  }
  return kinds;
}

KindSet ConvertRecord(const Reader& reader, std::string_view record, std::string& out) {
  return reader.line().toUtm ? ConvertRecordTo<true>(reader, record, out) : ConvertRecordTo<false>(reader, record, out);
}

}  // namespace

KindSet FormattedLine::operator()(std::string_view record, std::string& out) const {
  return ConvertRecord(Reader(*this), record, out);
}

bool FormattedLine::OutOfRange(std::string_view record) const {
  Coordinates c;
  const Reader reader(*this);
  if (!reader.Locate(record, c) || c.unclosed) return false;
  return BeyondRange(toUtm ? ReadGeo(reader, c).check : ReadGrid(reader, c).check, toUtm);
}

KindSet FormattedLine::operator()(std::string_view record, std::string& out, RunPoint& point, bool& read) const {
  RunPoint p{.lon = kNotRead, .lat = kNotRead};
  KindSet kinds;
  {
    const Collecting collecting(&p);
    kinds = ConvertRecord(Reader(*this), record, out);
  }
  read = Read(p);
  if (read) {
    p.line = point.line;
    point = p;
  }
  return kinds;
}

bool FormattedLine::MapPoint(std::string_view record, RunPoint& point) const {
  std::string unused;
  bool read = false;
  (*this)(record, unused, point, read);
  return read;
}

bool FormattedLine::ReadCoordinates(std::string_view record, double& first, double& second) const {
  Coordinates c;
  const Reader reader(*this);
  if (!reader.Locate(record, c)) return false;
  if (toUtm) {
    const GeoRecord g = ReadGeo(reader, c);
    first = g.lonDeg;
    second = g.latDeg;
  } else {
    const GridValues g = ReadGrid(reader, c);
    first = g.x;
    second = g.y;
  }
  return true;
}

void FormattedLine::Describe(std::string_view record, std::uint64_t number, const FindingSink& sink) const {
  Coordinates c;
  const Reader reader(*this);
  const bool complete = reader.Locate(record, c);
  auto aText = [&] { return c.a[0]; };
  auto bText = [&] { return c.b[0]; };
  if (c.unclosed || !complete) {
    LineCheck only;
    only.add(c.unclosed ? FindingKind::UnclosedQuote : FindingKind::ShortLine, FindingSubject::Line, 0);
    ForEachFinding(only, number, [&](FindingSubject) { return record; }, sink);
    return;
  }
  if (toUtm) {
    const GeoRecord g = ReadGeo(reader, c);
    ForEachFinding(
        g.check, number,
        [&](FindingSubject s) -> std::string_view {
          switch (s) {
            case FindingSubject::Longitude:
            case FindingSubject::Zone:
              return aText();
            case FindingSubject::Latitude:
              return bText();
            default:
              return record;
          }
        },
        sink);
    return;
  }
  const GridValues g = ReadGrid(reader, c);
  ForEachFinding(
      g.check, number,
      [&](FindingSubject s) -> std::string_view {
        switch (s) {
          case FindingSubject::Easting:
          case FindingSubject::MgrsReference:
            return aText();
          case FindingSubject::Northing:
            return bText();
          case FindingSubject::ZoneField:
          case FindingSubject::LatitudeBand:
            return c.zone;
          case FindingSubject::HemisphereField:
            return c.hemisphere;
          default:
            return record;
        }
      },
      sink);
}

std::string FormattedLine::Header(std::string_view given, bool rename) const {
  std::vector<Field> fields;
  SplitFields(given, fieldSyntax(), fields);
  const bool quoted = !fields.empty() && fields.front().quoted;
  auto name = [](std::string_view n, bool q) {
    std::string out;
    if (q) out.push_back('"');
    out.append(n);
    if (q) out.push_back('"');
    return out;
  };
  // The factors' names after the field of the coordinate written last, as
  // in the records.
  std::string withFactors;
  std::string_view header = given;
  if (format.convergence || format.scale) {
    std::size_t last;
    if (format.pairColumn.set()) {
      last = pairField;
    } else if (format.columns()) {
      last = std::max(firstField, secondField) + (format.form == NumberForm::DmsFields ? 2 : 0);
    } else {
      last = skipLead ? 2 : 1;
    }
    const std::size_t at = last < fields.size() ? fields[last].end : given.size();
    withFactors.assign(given.substr(0, at));
    for (std::size_t i = fields.size(); i <= last && !given.empty(); ++i) withFactors.push_back(format.delimiter);
    if (format.convergence) withFactors += format.delimiter + name("convergence", quoted);
    if (format.scale) withFactors += format.delimiter + name("scale", quoted);
    withFactors.append(given.substr(at));
    header = withFactors;
    SplitFields(header, fieldSyntax(), fields);
  }
  std::string out;
  if (toUtm) {
    out += name("zone", quoted);
    out.push_back(format.delimiter);
    if (format.hemisphereField) {
      out += name("hemisphere", quoted);
      out.push_back(format.delimiter);
    }
    if (format.mgrs) {
      out += name("mgrs", quoted);
      out.push_back(format.delimiter);
    }
  }
  if (format.mgrsColumn.set() && rename && pairField < fields.size()) {
    // The references' field becomes the longitude and the latitude.
    const Field& m = fields[pairField];
    out.append(header.substr(0, m.begin));
    out += name("longitude", m.quoted);
    out.push_back(format.delimiter);
    out += name("latitude", m.quoted);
    out.append(header.substr(m.end));
    out.append(lineEnd());
    return out;
  }
  if (!format.columns() || !rename || format.pairColumn.set() || format.mgrsColumn.set()) {
    out.append(header);
    out.append(lineEnd());
    return out;
  }
  const std::size_t width = format.form == NumberForm::DmsFields ? 3 : 1;
  Coordinates c;
  auto span = [&](std::size_t index, bool& present, std::size_t& begin, std::size_t& end, bool& q) {
    present = index + width <= fields.size();
    begin = present ? fields[index].begin : header.size();
    end = present ? fields[index + width - 1].end : header.size();
    q = present && fields[index].quoted;
  };
  bool qa = false, qb = false;
  span(firstField, c.aPresent, c.aBegin, c.aEnd, qa);
  span(secondField, c.bPresent, c.bBegin, c.bEnd, qb);
  if (!c.aPresent || !c.bPresent) {
    out.append(header);
    out.append(lineEnd());
    return out;
  }
  WriteReplaced(
      out, header, c, [&] { out += name(toUtm ? "easting" : "longitude", qa); },
      [&] { out += name(toUtm ? "northing" : "latitude", qb); });
  out.append(lineEnd());
  return out;
}

bool ResolveColumn(const Column& column, std::string_view header, const RecordSyntax& syntax, std::size_t& field) {
  if (column.number > 0) {
    field = column.number - 1;
    return true;
  }
  std::vector<Field> fields;
  SplitFields(header, syntax, fields);
  const std::string_view wanted = TrimQuotesAndBlanks(column.name);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    std::string scratch;
    if (SameName(TrimFieldBlanks(FieldText(header, fields[i], scratch)), wanted)) {
      field = i;
      return true;
    }
  }
  return false;
}

// At blanks: after the first lone hemisphere letter ("38.9 N 77.0 W"), or
// between the halves of its words.
bool SplitPair(std::string_view t, bool decimalComma, std::string_view& first, std::string_view& second) {
  t = TrimFormBlanks(t);
  std::size_t cut = t.find(';');
  std::size_t skip = 1;
  if (cut == std::string_view::npos && !decimalComma) cut = t.find(',');
  if (cut == std::string_view::npos) {
    std::vector<std::pair<std::size_t, std::size_t>> words;  // begin, end
    for (std::size_t i = 0; i < t.size();) {
      while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
      const std::size_t b = i;
      while (i < t.size() && t[i] != ' ' && t[i] != '\t') ++i;
      if (i > b) words.emplace_back(b, i);
    }
    if (words.size() < 2) return false;
    std::size_t after = words.size() / 2 - 1;  // the last word of the first half
    for (std::size_t w = 0; w + 1 < words.size(); ++w) {
      const std::string_view word = t.substr(words[w].first, words[w].second - words[w].first);
      if (word.size() == 1 && IsHemisphereLetter(word[0])) {
        after = w;
        break;
      }
    }
    cut = words[after].second;
    skip = 0;
  }
  first = TrimFormBlanks(t.substr(0, cut));
  second = TrimFormBlanks(t.substr(std::min(t.size(), cut + skip)));
  return !first.empty() && !second.empty();
}

std::optional<Column> ResolveColumns(FormattedLine& line, std::string_view header) {
  const FileFormat& f = line.format;
  if (!f.columns()) return std::nullopt;
  const RecordSyntax syntax = line.fieldSyntax();
  for (const auto& [column, field] :
       {std::pair{&f.first, &line.firstField}, std::pair{&f.second, &line.secondField},
        std::pair{&f.zoneColumn, &line.zoneField}, std::pair{&f.hemisphereColumn, &line.hemisphereField},
        std::pair{&f.latHemisphereColumn, &line.latHemisphereField},
        std::pair{&f.lonHemisphereColumn, &line.lonHemisphereField}, std::pair{&f.pairColumn, &line.pairField},
        std::pair{&f.mgrsColumn, &line.pairField}}) {
    if (column->set() && !ResolveColumn(*column, header, syntax, *field)) return *column;
  }
  return std::nullopt;
}

std::string HeaderFieldNames(std::string_view header, const RecordSyntax& syntax) {
  std::vector<Field> fields;
  SplitFields(header, syntax, fields);
  std::string out;
  for (const Field& f : fields) {
    std::string scratch;
    if (!out.empty()) out += ", ";
    out.push_back('"');
    out.append(TrimFieldBlanks(FieldText(header, f, scratch)));
    out.push_back('"');
  }
  return out;
}

std::uint64_t ConvertBlock(const FormattedLine& format, std::string_view block, std::string& out,
                           std::vector<LineFlag>& flags, std::vector<RunPoint>* points) {
  const RecordSyntax syntax = format.syntax();
  // The record's point, kept when its coordinates were read as numbers.
  RunPoint point;
  const Collecting collecting(points ? &point : nullptr);
  auto convert = [&](const Reader& reader, std::string_view record, std::uint64_t line) {
    point.lon = point.lat = kNotRead;
    const KindSet kinds = ConvertRecord(reader, record, out);
    if (points && Read(point)) {
      point.line = line;
      points->push_back(point);
    }
    return kinds;
  };
  if (!syntax.quotes || std::memchr(block.data(), '"', block.size()) == nullptr) {
    // Without quotes a record is a line. A block that holds no quote reads
    // the same with quotes as without, so most quoted-format blocks take the
    // line walk too (the block cut has already kept quoted records whole).
    std::optional<FormattedLine> unquoted;
    if (syntax.quotes) {
      unquoted.emplace(format);
      unquoted->format.quotes = false;
    }
    const FormattedLine& lines = unquoted ? *unquoted : format;
    const Reader reader(lines);
    const bool comments = !syntax.comment.empty();
    std::uint64_t line = 0;
    return ForEachLine(block, [&](std::string_view record) {
      if (comments && lines.isComment(record)) {
        out.append(record);
        out.append(lines.lineEnd());
      } else if (const KindSet kinds = convert(reader, record, line)) {
        flags.push_back(LineFlag{(static_cast<std::uint64_t>(record.data() - block.data()) << 16) | kinds});
      }
      ++line;
    });
  }
  const Reader reader(format);
  std::uint64_t lines = 0;
  std::size_t at = 0;
  RecordEnd end;
  while (at < block.size()) {
    FindRecordEnd(block, at, syntax, true, end);
    const std::string_view record = block.substr(at, end.textEnd - at);
    if (format.isComment(record)) {
      out.append(record);
      out.append(format.lineEnd());
    } else if (const KindSet kinds = convert(reader, record, lines)) {
      flags.push_back(LineFlag{(static_cast<std::uint64_t>(at) << 16) | kinds});
    }
    lines += RecordLines(end, record);
    at = end.next;
  }
  return lines;
}

}  // namespace tarvola::convert
