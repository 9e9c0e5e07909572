/*
 * Judges coordinate text by two independent routes: a parser supplies the value, while separate
 * grammar tests decide whether the text was well formed, so a malformed field still yields a
 * number along with a finding. Longitude/latitude lines go from record to pair to single field,
 * with the range checks made on the pair; UTM lines arrive already converted, and their text is
 * tested only for form. Findings collect in a LineCheck, which keeps the first one of each kind,
 * so the order of the checks decides which field gets reported.
 */
#include "convert/field_check.h"

#include <cmath>

#include "geodesy/geodesy.h"
#include "textformat/dms_text.h"
#include "textformat/number_text.h"

namespace tarvola::convert {
namespace {

// Digits from i; returns how many.
std::size_t Digits(std::string_view t, std::size_t& i) {
  const std::size_t from = i;
  while (i < t.size() && IsDigitChar(t[i])) ++i;
  return i - from;
}

// d+(.d*)?|.d+ from i when fraction, else d+; the part's value in *value.
bool Part(std::string_view t, std::size_t& i, bool fraction, double* value) {
  const std::size_t from = i;
  const std::size_t whole = Digits(t, i);
  if (fraction && i < t.size() && t[i] == '.') {
    ++i;
    // A point needs a digit on at least one side: "5." and ".5" pass, "." alone does not.
    if (Digits(t, i) == 0 && whole == 0) return false;
  } else if (whole == 0) {
    return false;
  }
  if (value) *value = textformat::ParseLeadingNumber(t.substr(from, i - from));
  return true;
}

// Skips one of the marks at i (none is fine).
void SkipMark(std::string_view t, std::size_t& i, std::initializer_list<std::string_view> marks) {
  for (std::string_view m : marks) {
    if (t.substr(i, m.size()) == m) {
      i += m.size();
      return;
    }
  }
}

}  // namespace

std::string_view TrimBlanks(std::string_view t) {
  std::size_t b = 0, e = t.size();
  while (b < e && (t[b] == ' ' || t[b] == '\t')) ++b;
  while (e > b && (t[e - 1] == ' ' || t[e - 1] == '\t')) --e;
  return t.substr(b, e - b);
}

// Marks are optional but the separator is not: "12d-30'-15.5"" and "12:30" pass, "12d30'" fails at
// the 3, and "12.5-30" fails because a fraction must end the text. A trailing separator, as in
// "12-", fails because the next part has no digits. Degrees have no upper limit here.
bool IsDmsText(std::string_view t) {
  std::size_t i = 0;
  if (i < t.size() && t[i] == '-') ++i;
  // Up to three parts, each with its optional mark; only the last one
  // present may have a fraction, so a part with one must end the text.
  const std::initializer_list<std::string_view> marks[3] = {
      {"\xC2\xB0", "\xB0", "d"}, {"\xE2\x80\xB2", "'"}, {"\xE2\x80\xB3", "''", "\""}};
  for (int part = 0; part < 3; ++part) {
    std::size_t j = i;
    double value = 0;
    if (!Part(t, j, true, &value)) return false;
    const bool hasFraction = t.substr(i, j - i).find('.') != std::string_view::npos;
    if (part > 0 && !(value < 60.0)) return false;
    SkipMark(t, j, marks[part]);
    if (j == t.size()) return true;
    if (hasFraction || part == 2 || (t[j] != '-' && t[j] != ':')) return false;
    i = j + 1;
  }
  return false;
}

GeoFieldRead ReadGeoField(std::string_view field, Axis axis, bool dms) {
  const std::string_view t = TrimBlanks(field);
  auto read = [dms](std::string_view s) { return dms ? textformat::DMStoDEG(s) : textformat::ParseLeadingNumber(s); };
  auto wellFormed = [dms](std::string_view s) { return dms ? IsDmsText(s) : IsPlainNumber(s); };
  char letter = 0;
  bool atEnd = false;
  auto upper = [](char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c); };
  // The last character is tried first, so "E12W" as a longitude takes W and leaves "E12", which is
  // then malformed.
  if (!t.empty() && IsHemisphereLetter(t.back())) {
    letter = upper(t.back());
    atEnd = true;
  } else if (!t.empty() && IsHemisphereLetter(t.front())) {
    letter = upper(t.front());
  }
  GeoFieldRead r;
  const bool ownAxis = axis == Axis::Latitude ? (letter == 'N' || letter == 'S') : (letter == 'E' || letter == 'W');
  // A letter of the other axis stays in the text, so "12N" as a longitude is reported both for its
  // letter and for its form.
  if (letter == 0 || !ownAxis) {
    r.badLetter = letter != 0;
    r.value = read(field);
    r.malformed = !wellFormed(t);
    return r;
  }
  const std::string_view rest = TrimBlanks(atEnd ? t.substr(0, t.size() - 1) : t.substr(1));
  r.badLetter = !rest.empty() && (rest.front() == '+' || rest.front() == '-');
  r.malformed = !wellFormed(rest);
  r.value = read(rest);
  // The letter overrides a written sign: "-12N" gives 12 and "-12S" gives -12, both marked as bad
  // letters above. Zero is left alone, since negating it for "0S" would give -0.
  if (r.value != 0) r.value = (letter == 'S' || letter == 'W') ? -std::fabs(r.value) : std::fabs(r.value);
  return r;
}

GeoRecord ReadGeoPair(std::string_view first, std::string_view second, bool latFirst, bool dms) {
  const GeoFieldRead a = ReadGeoField(first, latFirst ? Axis::Latitude : Axis::Longitude, dms);
  const GeoFieldRead b = ReadGeoField(second, latFirst ? Axis::Longitude : Axis::Latitude, dms);
  GeoRecord r;
  r.latDeg = latFirst ? a.value : b.value;
  r.lonDeg = latFirst ? b.value : a.value;
  r.zone = geodesy::UTMZoneOfLongitude(r.lonDeg);
  LineCheck& c = r.check;
  using S = FindingSubject;
  const FindingKind malformed = dms ? FindingKind::NotDms : FindingKind::NotANumber;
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
    // NaN compares false with the limit, so it needs the explicit finite test to be caught.
    if (!std::isfinite(v) || std::fabs(v) > limit) c.add(FindingKind::OutOfRange, subjects[i], v);
  }
  // Beyond the globe, the grid's own limits say nothing more.
  if (c.kinds & Bit(FindingKind::OutOfRange)) return r;
  // Both tests add the same kind, so when both fail the latitude is the one reported.
  if (!InUtmBand(r.latDeg)) c.add(FindingKind::OutsideUtm, S::Latitude, r.latDeg);
  if (!InUtmZones(r.zone)) c.add(FindingKind::OutsideUtm, S::Zone, r.zone);
  return r;
}

GeoRecord ReadGeoRecord(const RecordFields& f, bool latFirst, bool dms) {
  GeoRecord r = ReadGeoPair(f.first, f.second, latFirst, dms);
  if (!SecondFieldBegins(f)) {
    // The missing second field has already produced findings of its own; they are dropped so that
    // the short line is the only one, while the values read stay in the record.
    r.check = {};
    r.check.add(FindingKind::ShortLine, FindingSubject::Line, 0);
  }
  return r;
}

void CheckUtmValues(LineCheck& c, double x, double y, double zone, double latDeg, double lonDeg) {
  using S = FindingSubject;
  // At most one finding results, with the inputs tested before the position computed from them.
  // NaN fails these range tests too, so it is reported. In zone 31 the central meridian is 3, so
  // longitudes from -6 to 12 pass.
  if (!InUtmEastings(x)) {
    c.add(FindingKind::OutsideUtm, S::Easting, x);
  } else if (!InUtmNorthings(y)) {
    c.add(FindingKind::OutsideUtm, S::Northing, y);
  } else if (!InUtmBand(latDeg)) {
    c.add(FindingKind::OutsideUtm, S::ComputedLatitude, latDeg);
  } else if (!NearZoneMeridian(lonDeg, zone)) {
    c.add(FindingKind::OutsideUtm, S::ComputedLongitude, lonDeg);
  }
}

LineCheck CheckUtmRecord(const RecordFields& f, bool northFirst, double x, double y, double zone, double latDeg,
                         double lonDeg) {
  LineCheck c;
  if (!SecondFieldBegins(f)) {
    c.add(FindingKind::ShortLine, FindingSubject::Line, 0);
    return c;
  }
  using S = FindingSubject;
  if (!IsPlainNumber(TrimBlanks(f.first))) {
    c.add(FindingKind::NotANumber, northFirst ? S::Northing : S::Easting, northFirst ? y : x);
  }
  if (!IsPlainNumber(TrimBlanks(f.second))) {
    c.add(FindingKind::NotANumber, northFirst ? S::Easting : S::Northing, northFirst ? x : y);
  }
  // Runs even when a field was malformed, so one line can carry both a form finding and a grid
  // finding.
  CheckUtmValues(c, x, y, zone, latDeg, lonDeg);
  return c;
}

// 12.5 is within range but fails the floor comparison; NaN already fails the range.
bool IsGridZone(double zone) { return InUtmZones(zone) && zone == std::floor(zone); }

}  // namespace tarvola::convert
