// Detection: what a file's start says of its format, found in steps, each
// in a file of its own: an NMEA log (nmea.cpp), else the dialect and table
// (dialect.cpp), then the coordinate fields by name or by value
// (fields_by_value.cpp, header_words.cpp) and the zones (zones.cpp); last,
// what the records that do not fit ask of the run. Also the options line
// that gives a format, and reading an input's start.
#include "convert/detect/detect.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <utility>

#include "coast/land.h"
#include "convert/detect/table.h"
#include "textformat/angle_forms.h"
#include "textformat/number_text.h"

namespace tarvola::convert {

using namespace detection;

InputStart ReadInputStart(int fd, const std::function<bool()>& stopRequested) {
  InputStart s;
  s.bytes.resize(kDetectBytes);
  std::size_t got = 0;
  for (;;) {
    const ssize_t n = ::read(fd, s.bytes.data() + got, s.bytes.size() - got);
    if (n < 0 && errno == EINTR && !(stopRequested && stopRequested())) continue;
    if (n < 0 && errno == EAGAIN && stopRequested) {
      pollfd p{fd, POLLIN, 0};
      ::poll(&p, 1, 100);
      if (stopRequested()) break;
      continue;
    }
    if (n <= 0) {
      s.complete = n == 0;
      break;
    }
    got += static_cast<std::size_t>(n);
    if (got == s.bytes.size()) break;
  }
  s.bytes.resize(got);
  return s;
}

namespace {

// The reading with longitude and latitude the other way round (each with
// its hemisphere field), its guess saying so.
DetectedFormat Swapped(const DetectedFormat& g) {
  DetectedFormat s = g;
  std::swap(s.format.first, s.format.second);
  std::swap(s.format.latHemisphereColumn, s.format.lonHemisphereColumn);
  const auto field = [](const Column& c) { return c.number ? std::to_string(c.number) : "\"" + c.name + "\""; };
  for (std::string& u : s.unsure) {
    if (u.rfind("the coordinates are taken by their values", 0) == 0) {
      u = "the coordinates are taken by their values: longitude in field " + field(s.format.first) +
          ", latitude in field " + field(s.format.second);
    }
  }
  return s;
}

// Where both orders of a geographic reading could be meant, the coastline
// tells them apart: an order that puts the points at sea is set aside where
// the other puts them on land. A header whose words name the order at sea
// is the user's to settle: refused, saying both. False when refused.
bool AskTheCoast(const Table& t, DetectedFormat& found, Detection& d) {
  const FileFormat& f = found.format;
  if (f.form == NumberForm::DmsFields || f.pairColumn.set() || t.fieldsGiven) return true;
  const auto lon = t.indexOf(f.first), lat = t.indexOf(f.second);
  if (!lon || !lat) return true;
  const bool byValues = d.other.has_value();
  const std::string lonName = *lon < t.names.size() ? t.names[*lon] : "";
  const std::string latName = *lat < t.names.size() ? t.names[*lat] : "";
  const bool named = !byValues && (LonName(lonName) || LatName(latName));
  // X and Y say which is which only by habit: the coast decides.
  const bool xy = named && XOrY(lonName) && XOrY(latName);
  if (!byValues && !named) return true;
  const DetectedFormat other = Swapped(found);
  const Verdict here = Witness(t, found), there = Witness(t, other);
  if (here.atSea() && there.onLand()) {
    if (named && !xy) {
      d.other.reset();
      d.why = "the header names field " + std::to_string(*lon + 1) + " the longitude, which puts " + here.seaShare() +
              " in the sea; the other order puts them on land: give --lon and --lat";
      return false;
    }
    found = other;
    found.unsure.push_back("the other order puts " + here.seaShare() + " in the sea");
    d.other.reset();
  } else if (byValues && here.onLand() && there.atSea()) {
    found.unsure.push_back("the other order puts " + there.seaShare() + " in the sea");
    d.other.reset();
  }
  return true;
}

}  // namespace

Detection DetectFileFormat(std::string_view head, bool complete, std::optional<Direction> direction,
                           const DetectGiven& given) {
  if (head.substr(0, 3) == "\xEF\xBB\xBF") head.remove_prefix(3);
  if (auto nmea = DetectNmea(Records(head, complete, RecordSyntax{}), direction, given)) return std::move(*nmea);
  Detection d;
  const std::optional<Table> table = ReadTable(head, complete, given, d.why);
  if (!table) return d;
  const Table& t = *table;
  std::optional<DetectedFormat> found;
  std::string gridWhy;
  if (!direction || *direction == Direction::ToUtm) found = FindGeoFields(t, given, d.other);
  if (!found && (!direction || *direction == Direction::ToGeo)) {
    d.other.reset();
    found = FindGridFields(t, given, gridWhy);
  }
  if (!found && (!direction || *direction == Direction::ToGeo)) found = FindMgrsField(t, given);
  if (!found) {
    d.why = !gridWhy.empty() ? gridWhy : "no two fields read as coordinates";
    // A system the file states that this program does not convert says why.
    for (const Statement& st : StatementsOf(t)) {
      if (gridWhy.empty() && !st.refused.empty()) {
        d.why = NotConverted(st);
        break;
      }
    }
    return d;
  }
  if (found->direction == Direction::ToUtm && !AskTheCoast(t, *found, d)) return d;
  // Without the coastline nothing was set aside by it: say so where it was
  // asked (asking again reads nothing more).
  if (std::string why; t.coastAsked && !coast::CoastlineAvailable(&why)) {
    found->unsure.push_back("the coastline was not consulted: " + why);
  }
  // Records whose coordinates hold no number, or lie beyond the globe: the
  // run leaves their results empty rather than writing a point at 0, 0 or
  // a zone beyond 60, and says so.
  auto indexOf = [&t](const Column& c) { return t.indexOf(c); };
  const std::vector<Row>& data = t.data;
  const std::vector<Row>& rows = t.rows;
  const bool decimalComma = t.decimalComma();
  auto propose = [&](DetectedFormat& g) {
    const auto a = indexOf(g.format.first), b = indexOf(g.format.second);
    if (!a || !b || g.format.form == NumberForm::DmsFields) return;
    const bool toUtm = g.direction == Direction::ToUtm;
    const auto zone = toUtm ? std::nullopt : indexOf(g.format.zoneColumn);
    std::size_t unreadable = 0, beyond = 0;
    for (const Row& r : data) {
      for (const std::size_t k : {*a, *b}) {
        const std::string_view t = k < r.size() ? std::string_view(r[k]) : std::string_view();
        if (toUtm) {
          const GeoFieldRead v = ReadFormField(t, k == *a ? Axis::Longitude : Axis::Latitude, g.format.form, decimalComma);
          if (t.empty() || v.malformed || !std::isfinite(v.value)) {
            ++unreadable;
          } else if (std::fabs(v.value) > (k == *a ? 180.0 : 90.0)) {
            ++beyond;
          }
        } else {
          std::string scratch;
          const std::string_view n = decimalComma ? TradeDecimalMarks(t, scratch) : t;
          if (!textformat::IsPlainNumber(n)) ++unreadable;
        }
      }
      if (zone && *zone < r.size() && LeadingZone(r[*zone]) == 0) ++beyond;
    }
    if (unreadable) {
      g.format.badLines = BadLines::Empty;
      g.unsure.push_back("some records hold no number where a coordinate should be: --bad-lines empty leaves "
                         "their results empty");
    }
    if (beyond) {
      g.format.outOfRange = BadLines::Empty;
      g.unsure.push_back(toUtm ? "some records hold coordinates beyond 180 or 90 degrees: --out-of-range empty "
                                 "leaves their results empty"
                               : "some records hold no UTM zone in the zone field: --out-of-range empty leaves their "
                                 "results empty");
    }
  };
  // A header only where its coordinate fields do not read as coordinates: a
  // first record with a text field elsewhere ("P1,13.4,52.5") is a record.
  auto dropHeaderThatIsData = [&](DetectedFormat& g) {
    if (!g.header || given.header || g.direction != Direction::ToUtm || g.format.pairColumn.set() ||
        g.format.form == NumberForm::DmsFields) {
      return;
    }
    const auto a = indexOf(g.format.first), b = indexOf(g.format.second);
    if (!a || !b || *a >= rows[0].size() || *b >= rows[0].size()) return;
    const GeoFieldRead lon = ReadFormField(rows[0][*a], Axis::Longitude, g.format.form, decimalComma);
    const GeoFieldRead lat = ReadFormField(rows[0][*b], Axis::Latitude, g.format.form, decimalComma);
    if (lon.malformed || lat.malformed || std::fabs(lon.value) > 180.0 || std::fabs(lat.value) > 90.0) return;
    g.header = false;
    for (Column* c : {&g.format.first, &g.format.second, &g.format.latHemisphereColumn, &g.format.lonHemisphereColumn}) {
      if (!c->set() || c->number) continue;
      if (const auto k = indexOf(*c)) *c = Column{*k + 1, {}};
    }
  };
  dropHeaderThatIsData(*found);
  if (d.other) dropHeaderThatIsData(*d.other);
  propose(*found);
  if (d.other) propose(*d.other);
  // Records past the start that hold no coordinates (or none on the globe,
  // or no zone) are not made into points either: their results stay empty
  // unless the user says otherwise.
  for (DetectedFormat* g : {&*found, d.other ? &*d.other : nullptr}) {
    if (!g) continue;
    g->format.badLines = BadLines::Empty;
    g->format.outOfRange = BadLines::Empty;
  }
  d.best = found;
  return d;
}

std::string OptionsLine(const DetectedFormat& dt) {
  const FileFormat& f = dt.format;
  const bool toUtm = dt.direction == Direction::ToUtm;
  std::string out = toUtm ? "to-utm" : "to-geo";
  auto quoted = [](const std::string& v) {
    std::string q = "'";
    for (const char c : v) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
  };
  if (f.delimiter != ',') {
    out += " --delimiter ";
    out += f.delimiter == '\t' || f.delimiter == ' ' ? DelimiterName(f.delimiter) : quoted(DelimiterName(f.delimiter));
  }
  if (f.quotes) out += " --quotes";
  if (f.decimalComma) out += " --decimal-comma";
  for (std::size_t at = 0; at < f.comment.size();) {
    const std::size_t end = std::min(f.comment.find('\n', at), f.comment.size());
    out += " --comment " + quoted(f.comment.substr(at, end - at));
    at = end + 1;
  }
  if (f.badLines != BadLines::Convert) out += " --bad-lines " + std::string(BadLinesName(f.badLines));
  if (f.outOfRange != BadLines::Convert) out += " --out-of-range " + std::string(BadLinesName(f.outOfRange));
  if (f.skip) out += " --skip " + std::to_string(f.skip);
  if (dt.header) out += " --header";
  auto column = [&](const char* option, const Column& c) {
    if (!c.set()) return;
    out += std::string(" ") + option + " ";
    out += c.number ? std::to_string(c.number) : quoted(c.name);
  };
  column(toUtm ? "--lon" : "--easting", f.first);
  column(toUtm ? "--lat" : "--northing", f.second);
  column("--zone-column", f.zoneColumn);
  column("--lat-hemisphere-column", f.latHemisphereColumn);
  column("--lon-hemisphere-column", f.lonHemisphereColumn);
  column("--pair-column", f.pairColumn);
  column("--mgrs-column", f.mgrsColumn);
  if (f.pairLonFirst) out += " --pair-order lon-lat";
  if (dt.statedZone) out += " --zone " + std::to_string(dt.statedZone) + (dt.statedSouth ? " --south" : "");
  column("--hemisphere-column", f.hemisphereColumn);
  if (toUtm && f.form != NumberForm::Decimal) {
    out += " --form " + std::string(FormName(f.form));
  }
  return out;
}

}  // namespace tarvola::convert
