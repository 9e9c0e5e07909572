/*
 * Converts lines of the fixed comma-separated layout, with short cuts for ordinary lines. Each
 * operator() splits a line, reads its two coordinates, projects them and appends the result
 * fields, then returns the finding kinds. The quick tests just decide whether the full check can
 * be skipped, so they must not accept a line that check would flag. Describe repeats the full
 * check for a single line, and ConvertLines applies a format to a block and packs the flags.
 */
#include "convert/line_format.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "convert/line_scan.h"
#include "convert/record.h"
#include "geodesy/geodesy.h"
#include "textformat/dms_text.h"
#include "textformat/number_text.h"

namespace tarvola::convert {
namespace {

using namespace tarvola::geodesy;
using namespace tarvola::textformat;

constexpr std::string_view kLineEnd = "\r\n";

// Whether a field is a plain number (which never has blanks to trim or a
// hemisphere letter, so it reads as it stands). Every field of every file
// passes here: where 16 bytes can be read from the field's start within its
// line, the common form (sign, digits, one point) is recognised in a few
// vector instructions, and anything else gets the exact check.
inline bool PlainField(std::string_view f, const char* lineEnd) {
#if defined(__SSE2__)
  // The load takes 16 bytes whatever the field's length, so that many must remain in the line. A
  // short field near the line's end goes to the exact check instead.
  if (f.size() <= 16 && lineEnd - f.data() >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f.data()));
    // One bit for each byte of the field, 0x1F for five bytes, so that bytes loaded from beyond
    // the field are ignored.
    const unsigned inField = f.size() == 16 ? 0xFFFFu : (1u << f.size()) - 1u;
    const auto mask = [inField](__m128i m) { return static_cast<unsigned>(_mm_movemask_epi8(m)) & inField; };
    // The comparisons are signed, so bytes from 0x80 up count as negative and fail the lower
    // bound.
    const unsigned digits = mask(_mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('0' - 1)),
                                               _mm_cmplt_epi8(v, _mm_set1_epi8('9' + 1))));
    const unsigned points = mask(_mm_cmpeq_epi8(v, _mm_set1_epi8('.')));
    const unsigned sign =
        mask(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('-')), _mm_cmpeq_epi8(v, _mm_set1_epi8('+')))) & 1u;
    // Every byte must be a digit, a point or a leading sign. "-12.5" has digits 0x16, points 0x08
    // and sign 0x01, which join to 0x1F. The last test clears the lowest point bit, so a second
    // point would leave something over.
    if ((digits | points | sign) == inField && digits != 0 && (points & (points - 1)) == 0) return true;
  }
#endif
  return IsPlainNumber(f);
}

// A field's value without the report's checks: only a blank or a hemisphere
// letter at either end needs the general reading.
double ReadUnchecked(std::string_view f, Axis axis, bool dms) {
  auto plainEnd = [](char c) { return c != ' ' && c != '\t' && !IsHemisphereLetter(c); };
  // The empty test must come first, because front() and back() need a character.
  if (!f.empty() && plainEnd(f.front()) && plainEnd(f.back())) {
    return dms ? DMStoDEG(f) : ParseLeadingNumber(f);
  }
  return ReadGeoField(f, axis, dms).value;
}

struct UTMRead {
  double x, y, latDeg, lonDeg;
};

// Used by both operator() and Describe, so that the findings rest on the same numbers as the
// output.
UTMRead ReadUTM(const UTMToGeoLine& format, const RecordFields& f) {
  const double a = ParseLeadingNumber(f.first);
  const double b = ParseLeadingNumber(f.second);
  UTMRead r;
  r.y = format.o.northFirst ? a : b;
  r.x = format.o.northFirst ? b : a;
  const LatLon g = UTMXYToLatLon(r.x, r.y, format.zone, format.o.south);
  r.lonDeg = RadToDeg(g.lon);
  r.latDeg = RadToDeg(g.lat);
  return r;
}

std::string_view GeoFieldOf(FindingSubject s, const RecordFields& f, std::string_view line, bool latFirst) {
  switch (s) {
    // Zone findings quote the longitude, from which the zone is worked out.
    case FindingSubject::Longitude:
    case FindingSubject::Zone:
      return latFirst ? f.second : f.first;
    case FindingSubject::Latitude:
      return latFirst ? f.first : f.second;
    default:
      return line;
  }
}

std::string_view UTMFieldOf(FindingSubject s, const RecordFields& f, std::string_view line, bool northFirst) {
  switch (s) {
    case FindingSubject::Easting:
      return northFirst ? f.second : f.first;
    case FindingSubject::Northing:
      return northFirst ? f.first : f.second;
    default:
      return line;
  }
}

template <typename Format>
std::uint64_t ConvertLines(const Format& format, std::string_view block, std::string& out,
                           std::vector<LineFlag>& flags) {
  return ForEachLine(block, [&](std::string_view line) {
    if (const KindSet kinds = format(line, out)) {
      // The offset is a pointer difference, so the lines handed over must be views into block
      // itself.
      flags.push_back(LineFlag{(static_cast<std::uint64_t>(line.data() - block.data()) << 8) | kinds});
    }
  });
}

}  // namespace

KindSet GeoToUTMLine::operator()(std::string_view line, std::string& out) const {
  if (line.empty()) {
    out.append(kLineEnd);
    return 0;
  }
  const RecordFields f = SplitRecord(line, o.skipLead);
  double latDeg, lonDeg, zone;
  KindSet kinds = 0;
  // Without check the kinds stay 0, and the line is converted whatever its fields hold.
  if (!check) {
    const double a = ReadUnchecked(f.first, o.latFirst ? Axis::Latitude : Axis::Longitude, o.dms);
    const double b = ReadUnchecked(f.second, o.latFirst ? Axis::Longitude : Axis::Latitude, o.dms);
    latDeg = o.latFirst ? a : b;
    lonDeg = o.latFirst ? b : a;
    zone = UTMZoneOfLongitude(lonDeg);
  } else if (!o.dms && SecondFieldBegins(f) && PlainField(f.first, line.data() + line.size()) &&
      PlainField(f.second, line.data() + line.size())) {
    // Most lines: two plain numbers, read as ReadGeoRecord would read them;
    // only a point outside the grid needs the whole check.
    const double a = ParseLeadingNumber(f.first);
    const double b = ParseLeadingNumber(f.second);
    latDeg = o.latFirst ? a : b;
    lonDeg = o.latFirst ? b : a;
    zone = UTMZoneOfLongitude(lonDeg);
    // Both ends of the longitude range pass, but the zone has to be valid as well. If the point
    // fails, ReadGeoRecord is asked for the kinds alone; the values parsed above are still the
    // ones converted.
    const bool clean = InUtmBand(latDeg) && lonDeg >= -180.0 && lonDeg <= 180.0 && InUtmZones(zone);
    kinds = clean ? 0 : ReadGeoRecord(f, o.latFirst, o.dms).check.kinds;
  } else {
    const GeoRecord g = ReadGeoRecord(f, o.latFirst, o.dms);
    latDeg = g.latDeg;
    lonDeg = g.lonDeg;
    zone = g.zone;
    kinds = g.check.kinds;
  }
  const UTMXY u = LatLonToUTMXY(DegToRad(latDeg), DegToRad(lonDeg), zone);
  // Points on the equator are not counted, nor are empty lines, which have returned by now.
  if (latDeg < 0) ++tSouthernPoints;
  AppendSignedNumber(out, zone, false);
  out.push_back(',');
  if (o.skipLead) {
    out.append(f.lead);
    out.push_back(',');
  }
  // The results keep the order of the input fields, so with latFirst the northing comes first.
  // "P1,lon,lat,note" with a lead field becomes zone, P1, easting, northing, note.
  AppendSignedRounded(out, o.latFirst ? u.yyy : u.xxx, FileGridDecimals, false);
  out.push_back(',');
  AppendSignedRounded(out, o.latFirst ? u.xxx : u.yyy, FileGridDecimals, false);
  out.push_back(',');
  out.append(f.tail);
  out.append(kLineEnd);
  return kinds;
}

void GeoToUTMLine::Describe(std::string_view line, std::uint64_t number, const FindingSink& sink) const {
  const RecordFields f = SplitRecord(line, o.skipLead);
  ForEachFinding(
      ReadGeoRecord(f, o.latFirst, o.dms).check, number,
      [&](FindingSubject s) { return GeoFieldOf(s, f, line, o.latFirst); }, sink);
}

KindSet UTMToGeoLine::operator()(std::string_view line, std::string& out) const {
  if (line.empty()) {
    out.append(kLineEnd);
    return 0;
  }
  auto appendAngle = [this, &out](double deg) {
    if (o.dms) {
      out.append(DEGtoDMS(deg));
    } else {
      AppendSignedRounded(out, deg, GeoDecimals);
    }
  };
  const RecordFields f = SplitRecord(line, o.skipLead);
  const UTMRead r = ReadUTM(*this, f);
  // Unlike the other direction, the lead and its comma are written without asking skipLead, so the
  // results keep the same positions either way.
  out.append(f.lead);
  out.push_back(',');
  appendAngle(o.northFirst ? r.latDeg : r.lonDeg);
  out.push_back(',');
  appendAngle(o.northFirst ? r.lonDeg : r.latDeg);
  out.push_back(',');
  out.append(f.tail);
  out.append(kLineEnd);
  // The line is already written here, so findings do not change the output in this direction.
  if (!check) return 0;
  // Most lines: two plain numbers of a point inside the zone.
  const char* lineEnd = line.data() + line.size();
  // The text tests come last, so a point outside the zone goes to the full check without them.
  const bool clean = SecondFieldBegins(f) && InZoneGrid(r.x, r.y, zone, r.latDeg, r.lonDeg) &&
                     PlainField(f.first, lineEnd) && PlainField(f.second, lineEnd);
  return clean ? 0 : CheckUtmRecord(f, o.northFirst, r.x, r.y, zone, r.latDeg, r.lonDeg).kinds;
}

void UTMToGeoLine::Describe(std::string_view line, std::uint64_t number, const FindingSink& sink) const {
  const RecordFields f = SplitRecord(line, o.skipLead);
  // The check also needs the latitude and longitude, so the conversion is done again here.
  const UTMRead r = ReadUTM(*this, f);
  ForEachFinding(
      CheckUtmRecord(f, o.northFirst, r.x, r.y, zone, r.latDeg, r.lonDeg), number,
      [&](FindingSubject s) { return UTMFieldOf(s, f, line, o.northFirst); }, sink);
}

std::uint64_t ConvertBlock(const GeoToUTMLine& format, std::string_view block, std::string& out,
                           std::vector<LineFlag>& flags) {
  return ConvertLines(format, block, out, flags);
}

std::uint64_t ConvertBlock(const UTMToGeoLine& format, std::string_view block, std::string& out,
                           std::vector<LineFlag>& flags) {
  return ConvertLines(format, block, out, flags);
}

}  // namespace tarvola::convert
