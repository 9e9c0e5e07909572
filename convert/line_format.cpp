#include "convert/line_format.h"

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

}  // namespace

void GeoToUTMLine::operator()(std::string_view line, std::string& out) const {
  if (!line.empty()) {
    const RecordFields f = SplitRecord(line, o.skipLead);
    const double a = o.dms ? DMStoDEG(f.first) : ParseLeadingNumber(f.first);
    const double b = o.dms ? DMStoDEG(f.second) : ParseLeadingNumber(f.second);
    const double latDeg = o.latFirst ? a : b;
    const double lonDeg = o.latFirst ? b : a;
    const double zone = UTMZoneOfLongitude(lonDeg);
    const UTMXY u = LatLonToUTMXY(DegToRad(latDeg), DegToRad(lonDeg), zone);
    AppendSignedNumber(out, zone, false);
    out.push_back(',');
    if (o.skipLead) {
      out.append(f.lead);
      out.push_back(',');
    }
    AppendSignedRounded(out, o.latFirst ? u.yyy : u.xxx, 3, false);
    out.push_back(',');
    AppendSignedRounded(out, o.latFirst ? u.xxx : u.yyy, 3, false);
    out.push_back(',');
    out.append(f.tail);
  }
  out.append(kLineEnd);
}

void UTMToGeoLine::operator()(std::string_view line, std::string& out) const {
  auto appendAngle = [this, &out](double deg) {
    if (o.dms) {
      out.append(DEGtoDMS(deg));
    } else {
      AppendSignedRounded(out, deg, 7);
    }
  };
  if (!line.empty()) {
    const RecordFields f = SplitRecord(line, o.skipLead);
    const double a = ParseLeadingNumber(f.first);
    const double b = ParseLeadingNumber(f.second);
    const double northing = o.northFirst ? a : b;
    const double easting = o.northFirst ? b : a;
    const LatLon g = UTMXYToLatLon(easting, northing, zone, o.south);
    const double lonDeg = RadToDeg(g.lon);
    const double latDeg = RadToDeg(g.lat);
    out.append(f.lead);
    out.push_back(',');
    appendAngle(o.northFirst ? latDeg : lonDeg);
    out.push_back(',');
    appendAngle(o.northFirst ? lonDeg : latDeg);
    out.push_back(',');
    out.append(f.tail);
  }
  out.append(kLineEnd);
}

std::uint64_t ConvertBlock(const GeoToUTMLine& format, std::string_view block, std::string& out) {
  return ForEachLine(block, [&](std::string_view line) { format(line, out); });
}

std::uint64_t ConvertBlock(const UTMToGeoLine& format, std::string_view block, std::string& out) {
  return ForEachLine(block, [&](std::string_view line) { format(line, out); });
}

}  // namespace tarvola::convert
