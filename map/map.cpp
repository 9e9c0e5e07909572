/*
 * Turns points in degrees into a map, in stages that share no changing state. CountPoints gathers
 * the totals and the clamped extent, FitExtent makes from them a view in the page's proportions,
 * and Zoomed and Panned derive further views from a given one. Decimate chooses the indices of the
 * points worth drawing. Draw then converts coastline, graticule, zones and chosen points to pixels
 * with one linear transform, and ToSvg only writes out the resulting Drawing, so it needs no
 * geography.
 */
#include "map/map.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <numeric>
#include <thread>

#include "geodesy/constants.h"
#include "geodesy/geodesy.h"
#include "textformat/number_text.h"

namespace tarvola::map {
namespace {

// "1 304 567": groups of three digits apart, as the description reads them.
std::string Grouped(std::uint64_t n) {
  std::string digits = std::to_string(n), out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A gap goes wherever a multiple of three digits remains: of the seven digits of 1304567, six
    // remain at i = 1 and three at i = 4. Testing i > 0 keeps a leading blank off "304567".
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(' ');
    out.push_back(digits[i]);
  }
  return out;
}

// decimals fixed, rounded from the exact value, no "-0.0".
std::string Fixed(double v, int decimals) {
  std::string s;
  textformat::AppendFixedDecimals(s, v, decimals);
  return s;
}

// The sign becomes the letter, taken from the value before rounding: -0.04 with one decimal reads
// "0.0° S", and zero reads as N.
std::string Latitude(double lat, int decimals) {
  return Fixed(std::fabs(lat), decimals) + "\u00B0 " + (lat < 0 ? "S" : "N");
}
std::string Longitude(double lon, int decimals) {
  return Fixed(std::fabs(lon), decimals) + "\u00B0 " + (lon < 0 ? "W" : "E");
}

// The graticule's spacing: the smallest round step with at most ten lines
// across the wider side of the view.
double GraticuleStep(const Extent& view) {
  // Must stay in ascending order, since the first step that fits wins. A view 360 degrees wide
  // gives 12 lines at 30 and 8 at 45, so 45 is taken; beyond 900 degrees the answer stays 90, with
  // more than ten lines.
  static const double steps[] = {0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2, 0.5,
                                 1,     2,     5,     10,   15,   30,   45,  90};
  const double span = std::max(view.width(), view.height());
  for (const double s : steps) {
    if (span / s <= 10) return s;
  }
  return 90;
}

// Just enough decimals to write every multiple of a listed step: 0.05 needs two, 0.002 three.
int StepDecimals(double step) {
  if (step >= 1) return 0;
  if (step >= 0.1) return 1;
  if (step >= 0.01) return 2;
  return 3;
}

// The zone boundaries as vertical runs: for each longitude, the latitude
// bands (80 S to 84 N) in which the zone changes there, merged where they
// touch. Taken from the zone rule itself, so the map shows the zones the
// conversions use.
std::map<int, std::vector<std::pair<double, double>>> ZoneBoundaries(bool exceptions) {
  std::map<int, std::vector<std::pair<double, double>>> runs;
  std::vector<std::pair<double, double>> bands;
  for (double s = geodesy::UtmSouthLimitDeg; s < 72; s += 8) bands.push_back({s, s + 8});
  bands.push_back({72, geodesy::UtmNorthLimitDeg});
  for (const auto& [south, north] : bands) {
    // The middle latitude stands for the whole band, so a zone change within a band would go
    // unseen.
    const double mid = (south + north) / 2;
    auto zone = [&](double lon) {
      return exceptions ? geodesy::UTMZoneWithExceptions(mid, lon) : geodesy::UTMZoneOfLongitude(lon);
    };
    // Boundaries are found only on whole degrees, by comparing the zones half a degree to either
    // side. The ends ask for longitudes half a degree beyond ±180.
    for (int lon = -180; lon <= 180; ++lon) {
      if (zone(lon - 0.5) == zone(lon + 0.5)) continue;
      auto& r = runs[lon];
      // Bands run from south to north, so only the last run can touch the new one, and the edges
      // are whole numbers, which makes the exact comparison sound. With the standard exceptions, 6
      // E holds two runs: 80 S to 56 N, and 64 N to 72 N.
      if (!r.empty() && r.back().second == south) {
        r.back().second = north;
      } else {
        r.push_back({south, north});
      }
    }
  }
  return runs;
}

// One decimal, as whole tenths, written at p: the SVG of a large run holds
// hundreds of thousands of these, and a general formatter would cost more
// than the run.
char* WriteTenths(char* p, double v) {
  // The negated test also catches NaN. The bound keeps v * 10 within long long and the text within
  // 18 characters, sign included, which the callers' buffers count on.
  if (!(std::fabs(v) < 1e15)) v = 0;  // far off the page either way
  // The sign is tested after rounding, so -0.04 becomes 0 tenths and prints "0.0", while -2.34
  // becomes -23 and prints "-2.3".
  long long tenths = std::llround(v * 10);
  if (tenths < 0) {
    *p++ = '-';
    tenths = -tenths;
  }
  char digits[24];
  char* d = digits + sizeof digits;
  *--d = static_cast<char>('0' + tenths % 10);
  *--d = '.';
  tenths /= 10;
  // Digits are filled in from the back. The loop runs at least once, so 3 tenths give "0.3" and
  // not ".3".
  do {
    *--d = static_cast<char>('0' + tenths % 10);
    tenths /= 10;
  } while (tenths > 0);
  const std::size_t n = static_cast<std::size_t>(digits + sizeof digits - d);
  std::memcpy(p, d, n);
  return p + n;
}

void AppendNumber(std::string& out, double v) {
  char buf[32];
  out.append(buf, WriteTenths(buf, v));
}

// N counts the literal's closing zero, which is not copied. The caller must have room for N - 1
// characters.
template <std::size_t N>
char* WriteText(char* p, const char (&text)[N]) {
  std::memcpy(p, text, N - 1);
  return p + N - 1;
}

// Escapes enough for element text and double-quoted attributes. Other bytes pass unchanged, so
// text has to be UTF-8 already, as the SVG header declares.
void AppendEscaped(std::string& out, std::string_view text) {
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out.push_back(c);
    }
  }
}

// extra goes in unescaped straight after the tag name, so it must begin with a blank and be valid
// attribute text.
void AppendPolyline(std::string& out, const Polyline& line, const char* extra = "") {
  out += "<polyline";
  out += extra;
  out += " points=\"";
  for (std::size_t i = 0; i < line.points.size(); ++i) {
    if (i) out.push_back(' ');
    AppendNumber(out, line.points[i].x);
    out.push_back(',');
    AppendNumber(out, line.points[i].y);
  }
  out += "\"/>\n";
}

void AppendLabel(std::string& out, const Label& label, const char* anchor) {
  out += "<text x=\"";
  AppendNumber(out, label.at.x);
  out += "\" y=\"";
  AppendNumber(out, label.at.y);
  out += "\" text-anchor=\"";
  out += anchor;
  out += "\">";
  AppendEscaped(out, label.text);
  out += "</text>\n";
}

// A point as a piece of a path: a dot (a zero-length line drawn with round
// ends) or a cross, a dozen bytes or so, so that the file of a large map
// stays small enough to write and sync in a few milliseconds.
void AppendPoint(std::string& out, const DrawnPoint& p) {
  // The longest piece is a cross: M, two numbers of up to 18 characters, a blank and 14 characters
  // of strokes, 52 in all.
  char buf[96];
  char* w = buf;
  *w++ = 'M';
  if (!p.flagged) {
    w = WriteTenths(w, p.at.x);
    *w++ = ' ';
    w = WriteTenths(w, p.at.y);
    // Visible only through the round line caps that ToSvg sets on the clean group; without them a
    // zero-length line paints nothing.
    w = WriteText(w, "h0");
  } else {
    // A cross: a shape apart from the clean points' dots, not only a colour.
    w = WriteTenths(w, p.at.x - 3);
    *w++ = ' ';
    w = WriteTenths(w, p.at.y - 3);
    // For a point at 10, 20 the pen starts at 7, 17, draws to 13, 23, jumps up to 13, 17 and draws
    // to 7, 23.
    w = WriteText(w, "l6 6m0 -6l-6 6");
  }
  out.append(buf, w);
}

// The points as paths of kPathPoints each (the same cut however many
// threads write them), pieces of whole paths written on threads once there
// are enough to pay for starting one.
constexpr std::size_t kPathPoints = 4096;

void AppendPaths(std::string& out, std::span<const DrawnPoint> points, std::size_t firstPath, std::size_t lastPath) {
  for (std::size_t k = firstPath; k < lastPath; ++k) {
    out += "<path d=\"";
    const std::size_t end = std::min(points.size(), (k + 1) * kPathPoints);
    for (std::size_t i = k * kPathPoints; i < end; ++i) AppendPoint(out, points[i]);
    out += "\"/>\n";
  }
}

void AppendPoints(std::string& out, std::span<const DrawnPoint> points, unsigned threads) {
  const std::size_t paths = (points.size() + kPathPoints - 1) / kPathPoints;
  // Fewer than four paths stay on the calling thread, and threads = 0 counts as one. With 40 paths
  // and 8 threads there are 8 pieces of 5 paths.
  const std::size_t pieces = std::min<std::size_t>(std::max(threads, 1u), paths / 4 + 1);
  if (pieces <= 1) {
    AppendPaths(out, points, 0, paths);
    return;
  }
  // Sized before any thread starts and not resized afterwards: each worker writes only its own
  // string, so no lock is needed. Joining the texts in index order gives the same bytes as a
  // single thread.
  std::vector<std::string> texts(pieces);
  std::vector<std::thread> workers;
  const std::size_t each = (paths + pieces - 1) / pieces;
  for (std::size_t k = 0; k < pieces; ++k) {
    workers.emplace_back([&, k] {
      texts[k].reserve(each * kPathPoints * 16);
      // Rounding each up can use up the paths early: 16 paths in 5 pieces are 4 each, and the
      // fifth piece is the empty range 16 to 16. The two minimums keep it within bounds.
      AppendPaths(texts[k], points, std::min(k * each, paths), std::min((k + 1) * each, paths));
    });
  }
  for (std::thread& t : workers) t.join();
  for (const std::string& t : texts) out += t;
}

}  // namespace

// Clamps and does not wrap: a longitude of 190 is placed at 180, not at 170 W.
LonLat Placed(const MapPoint& p) {
  return {std::clamp(p.lon, -180.0, 180.0), std::clamp(p.lat, -90.0, 90.0)};
}

PointCounts CountPoints(std::span<const MapPoint> points) {
  PointCounts c;
  // Returning here keeps the infinite starting values below from being clamped into an inverted
  // extent.
  if (points.empty()) return c;
  // Placing clamps, which keeps the order: the extent of the placed points
  // is the clamped extent of the points as they are.
  double south = INFINITY, north = -INFINITY, west = INFINITY, east = -INFINITY;
  for (const MapPoint& p : points) {
    c.flagged += p.flagged();
    // Written as a negated comparison so that NaN counts as outside. The minimums and maximums
    // below take the running value first, so a NaN leaves them as they were.
    c.outsideLongitude += !(std::fabs(p.lon) <= 180);
    c.outsideLatitude += !(std::fabs(p.lat) <= 90);
    south = std::min(south, p.lat);
    north = std::max(north, p.lat);
    west = std::min(west, p.lon);
    east = std::max(east, p.lon);
  }
  c.points = points.size();
  c.south = std::clamp(south, -90.0, 90.0);
  c.north = std::clamp(north, -90.0, 90.0);
  c.west = std::clamp(west, -180.0, 180.0);
  c.east = std::clamp(east, -180.0, 180.0);
  return c;
}

std::string DescribePoints(const PointCounts& c) {
  if (c.points == 0) return "no points";
  std::string s;
  if (c.points == 1) {
    // With a single point south equals north and west equals east, so one of each is enough.
    s = "1 point at " + Latitude(c.south, 1) + ", " + Longitude(c.west, 1);
  } else {
    s = Grouped(c.points) + " points between " + Latitude(c.south, 1) + " and " + Latitude(c.north, 1) + ", " +
        Longitude(c.west, 1) + " and " + Longitude(c.east, 1);
  }
  std::vector<std::string> more;
  if (c.flagged) more.push_back(Grouped(c.flagged) + " flagged");
  if (c.outsideLatitude) more.push_back(Grouped(c.outsideLatitude) + " outside \u00B190\u00B0");
  if (c.outsideLongitude) more.push_back(Grouped(c.outsideLongitude) + " outside \u00B1180\u00B0");
  for (std::size_t i = 0; i < more.size(); ++i) s += (i ? ", " : "; ") + more[i];
  return s;
}

Extent FitExtent(std::span<const MapPoint> points, double aspect) { return FitExtent(CountPoints(points), aspect); }

Extent FitExtent(const PointCounts& c, double aspect) {
  Extent e;
  if (c.points > 0) {
    // A tenth of the span on each side, at least half a degree, so that a single point still gets
    // a view of nonzero size, which Draw divides by.
    const double mx = std::max(0.1 * (c.east - c.west), 0.5), my = std::max(0.1 * (c.north - c.south), 0.5);
    e = {c.west - mx, c.east + mx, c.south - my, c.north + my};
  }
  if (!(aspect > 0)) aspect = 1;
  // Only the side that is too short grows, evenly about its centre, so the points stay in view. At
  // aspect 2, a box 24 wide and 3 high gains 4.5 above and below to become 24 by 12. The result
  // may reach past the poles or ±180.
  if (e.width() < e.height() * aspect) {
    const double grow = (e.height() * aspect - e.width()) / 2;
    e.west -= grow;
    e.east += grow;
  } else {
    const double grow = (e.width() / aspect - e.height()) / 2;
    e.south -= grow;
    e.north += grow;
  }
  return e;
}

// fx and fy are fractions from the left and top edges, and the place under them stays put. For a
// view from 0 to 40 with fx 0.25 and factor 2, longitude 10 is held: the new view runs from 5 to
// 25, with 10 again a quarter of the way across. factor must not be zero.
Extent Zoomed(const Extent& v, double factor, double fx, double fy) {
  const double lon = v.west + fx * v.width(), lat = v.north - fy * v.height();
  const double w = v.width() / factor, h = v.height() / factor;
  Extent e;
  e.west = lon - fx * w;
  e.east = e.west + w;
  e.north = lat + fy * h;
  e.south = e.north - h;
  return e;
}

// dx and dy are fractions of the view's size; positive values move the view east and north.
Extent Panned(const Extent& v, double dx, double dy) {
  return {v.west + dx * v.width(), v.east + dx * v.width(), v.south + dy * v.height(), v.north + dy * v.height()};
}

std::vector<std::size_t> Decimate(std::span<const MapPoint> points, std::size_t bound) {
  std::vector<std::size_t> kept;
  if (points.size() <= bound) {
    kept.resize(points.size());
    std::iota(kept.begin(), kept.end(), std::size_t{0});
    return kept;
  }
  std::size_t flagged = 0;
  for (const MapPoint& p : points) flagged += p.flagged();
  const std::size_t clean = points.size() - flagged;
  // Flagged points are all kept even when they alone exceed bound; the clean ones then get no
  // room.
  const std::size_t room = bound > flagged ? bound - flagged : 0;
  kept.reserve(flagged + room);
  // The k-th clean point is kept where k * room / clean steps up: room of
  // them, evenly spread. The remainder is carried, not divided for each point.
  std::size_t carried = 0;
  // With 10 clean points and room for 4, carried reaches 12, 10, 12 and 10 at the 3rd, 5th, 8th
  // and 10th, which are kept. Indices come out in ascending order.
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (points[i].flagged()) {
      kept.push_back(i);
    } else if ((carried += room) >= clean) {
      carried -= clean;
      kept.push_back(i);
    }
  }
  return kept;
}

// drawn holds indices into points, and view must have nonzero width and height. counts, when
// given, must describe these same points; it saves counting them again.
Drawing Draw(const Coastline& coast, std::span<const MapPoint> points, std::span<const std::size_t> drawn,
             const Extent& view, const MapSettings& settings, const PointCounts* counts) {
  Drawing d;
  d.width = settings.width;
  d.height = settings.height;
  d.view = view;
  // Pixels per degree, separately for each axis. In a view from 0 to 40 E on 800 pixels, 10 E
  // falls at x = 200; y is measured down from the north edge.
  const double sx = d.width / view.width(), sy = d.height / view.height();
  auto at = [&](double lon, double lat) { return XY{(lon - view.west) * sx, (view.north - lat) * sy}; };
  const double south = std::max(view.south, -90.0), north = std::min(view.north, 90.0);
  const double west = std::max(view.west, -180.0), east = std::min(view.east, 180.0);

  for (const auto& line : coast.lines) {
    double w = INFINITY, e = -INFINITY, s = INFINITY, n = -INFINITY;
    for (const LonLat& p : line) {
      w = std::min(w, p.lon);
      e = std::max(e, p.lon);
      s = std::min(s, p.lat);
      n = std::max(n, p.lat);
    }
    // Drops lines whose bounding box misses the view; an empty line goes too, its box still being
    // infinite. A line that stays is kept whole, and the SVG's clip path cuts it.
    if (e < view.west || w > view.east || n < view.south || s > view.north) continue;
    Polyline pl;
    pl.points.reserve(line.size());
    for (const LonLat& p : line) pl.points.push_back(at(p.lon, p.lat));
    d.coast.push_back(std::move(pl));
  }
  d.coastNote = !coast.lines.empty() ? "" : !coast.missing.empty() ? coast.missing : "no coastline data";

  const double step = GraticuleStep(view);
  const int decimals = StepDecimals(step);
  if (south < north && west < east) {
    // Counts whole multiples of the step, so no rounding error builds up from line to line. From 7
    // W with step 5 the first k is -1, the line at 5 W.
    for (double k = std::ceil(west / step); k * step <= east; ++k) {
      const double lon = k * step;
      d.graticule.push_back({{at(lon, south), at(lon, north)}});
      d.graticuleLabels.push_back({{at(lon, view.south).x + 3, d.height - 4}, Longitude(lon, decimals)});
    }
    for (double k = std::ceil(south / step); k * step <= north; ++k) {
      const double lat = k * step;
      d.graticule.push_back({{at(west, lat), at(east, lat)}});
      d.graticuleLabels.push_back({{4, at(view.west, lat).y - 3}, Latitude(lat, decimals)});
    }
    // Otherwise its points stay empty, and ToSvg leaves the equator out.
    if (south < 0 && north > 0) d.equator.points = {at(west, 0), at(east, 0)};
  }

  for (const auto& [lon, runs] : ZoneBoundaries(settings.exceptions)) {
    if (lon < view.west || lon > view.east) continue;
    for (const auto& [s, n] : runs) {
      const double a = std::max(s, view.south), b = std::min(n, view.north);
      if (a < b) d.zoneLines.push_back({{at(lon, a), at(lon, b)}});
    }
  }
  // Zone numbers at the zones' central meridians, every one that has room.
  const double zonePixels = 6 * sx;
  // A number needs 18 pixels. When 360 degrees span 720 pixels a zone has 12, so every second zone
  // is numbered: 1, 3, 5 and so on.
  const int every = zonePixels >= 18 ? 1 : static_cast<int>(std::ceil(18 / zonePixels));
  for (int z = geodesy::FirstZone; z <= geodesy::LastZone; z += every) {
    // Zone 1 gives -177 and zone 31 gives 3. The labels sit at a fixed height near the top, so
    // only x is used from the transform.
    const double lon = -183.0 + 6 * z;
    if (lon < view.west || lon > view.east) continue;
    d.zoneLabels.push_back({{at(lon, 0).x, 14}, std::to_string(z)});
  }

  d.points.reserve(drawn.size());
  // Two passes, because SVG paints later shapes over earlier ones: flagged points are not hidden
  // under clean ones. ToSvg also depends on this split.
  for (const bool flagged : {false, true}) {
    for (const std::size_t i : drawn) {
      if (i >= points.size() || points[i].flagged() != flagged) continue;
      const LonLat p = Placed(points[i]);
      d.points.push_back({at(p.lon, p.lat), i, flagged});
    }
  }
  d.counts = counts ? *counts : CountPoints(points);
  d.description = DescribePoints(d.counts);
  d.legend.push_back("\u25CF clean points: " + Grouped(d.counts.points - d.counts.flagged));
  d.legend.push_back("\u2715 flagged points: " + Grouped(d.counts.flagged));
  if (d.counts.outsideLatitude || d.counts.outsideLongitude) d.legend.push_back("outside \u00B1180\u00B0/\u00B190\u00B0: drawn at the edge");
  d.legend.push_back(settings.exceptions ? "UTM zone boundaries (Norway and Svalbard exceptions)"
                                         : "UTM zone boundaries");
  d.legend.push_back(d.coastNote.empty() ? "coastlines: GSHHG, crude" : d.coastNote);
  if (drawn.size() < points.size()) {
    // The words about flagged points hold for a selection made by Decimate, which drops none of
    // them.
    d.legend.push_back(Grouped(drawn.size()) + " of " + Grouped(points.size()) + " points drawn, every flagged one");
  }
  return d;
}

std::string ToSvg(const Drawing& d, unsigned threads) {
  std::string out;
  out.reserve(4096 + d.points.size() * 16 + (d.coast.size() + d.graticule.size()) * 64);
  const std::string w = Fixed(d.width, 0), h = Fixed(d.height, 0);
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  // The viewBox equals the page size, so Draw's pixel coordinates are written without scaling.
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w + "\" height=\"" + h + "\" viewBox=\"0 0 " + w +
         " " + h + "\" font-family=\"sans-serif\" font-size=\"11\">\n";
  out += "<title>Map of the points</title>\n<desc>";
  AppendEscaped(out, d.description);
  out += "</desc>\n<defs><clipPath id=\"view\"><rect width=\"" + w + "\" height=\"" + h + "\"/></clipPath></defs>\n";
  out += "<rect width=\"" + w + "\" height=\"" + h + "\" fill=\"" + kBackgroundColour + "\"/>\n<g clip-path=\"url(#view)\">\n";
  out += std::string("<g id=\"graticule\" fill=\"none\" stroke=\"") + kGraticuleColour + "\" stroke-width=\"0.6\">\n";
  for (const Polyline& l : d.graticule) AppendPolyline(out, l);
  out += "</g>\n";
  if (!d.equator.points.empty()) {
    // The temporary string lives until the call has returned, so the pointer into it stays valid.
    AppendPolyline(out, d.equator,
                   (std::string(" id=\"equator\" fill=\"none\" stroke=\"") + kEquatorColour + "\" stroke-width=\"1\"").c_str());
  }
  out += std::string("<g id=\"coast\" fill=\"none\" stroke=\"") + kCoastColour + "\" stroke-width=\"0.8\">\n";
  for (const Polyline& l : d.coast) AppendPolyline(out, l);
  out += "</g>\n";
  out += std::string("<g id=\"zones\" fill=\"none\" stroke=\"") + kZoneColour + "\" stroke-width=\"0.8\" stroke-dasharray=\"4 3\">\n";
  for (const Polyline& l : d.zoneLines) AppendPolyline(out, l);
  out += "</g>\n";
  out += std::string("<g id=\"zone-numbers\" fill=\"") + kZoneColour + "\">\n";
  for (const Label& l : d.zoneLabels) AppendLabel(out, l, "middle");
  out += "</g>\n<g id=\"graticule-labels\" fill=\"#606060\" font-size=\"9\">\n";
  for (const Label& l : d.graticuleLabels) AppendLabel(out, l, "start");
  out += "</g>\n";
  // Draw puts the clean points first, then the flagged ones.
  const std::size_t cleanCount = static_cast<std::size_t>(
      std::find_if(d.points.begin(), d.points.end(), [](const DrawnPoint& p) { return p.flagged; }) - d.points.begin());
  // Without flagged points the search ends at the end of the list, and the second span is empty.
  const std::span<const DrawnPoint> all(d.points);
  out += std::string("<g id=\"clean\" fill=\"none\" stroke=\"") + kCleanColour +
         "\" stroke-width=\"4\" stroke-linecap=\"round\">\n";
  AppendPoints(out, all.first(cleanCount), threads);
  out += std::string("</g>\n<g id=\"flagged\" fill=\"none\" stroke=\"") + kFlaggedColour + "\" stroke-width=\"1.5\">\n";
  AppendPoints(out, all.subspan(cleanCount), threads);
  // Closes the flagged group and the clipped group, so the legend is painted last, over the map
  // and outside the clip.
  out += "</g>\n</g>\n";
  const double lineHeight = 15, boxWidth = 330;
  // Five lines make a box 83 high; on a page 600 high it runs from 493 to 576, leaving 24 below it
  // for the longitude labels.
  const double boxHeight = lineHeight * static_cast<double>(d.legend.size()) + 8;
  out += "<g id=\"legend\"><rect x=\"8\" y=\"" + Fixed(d.height - boxHeight - 24, 1) + "\" width=\"" +
         Fixed(boxWidth, 0) + "\" height=\"" + Fixed(boxHeight, 1) +
         "\" fill=\"#ffffff\" fill-opacity=\"0.85\" stroke=\"#a0a0a0\"/>\n";
  for (std::size_t i = 0; i < d.legend.size(); ++i) {
    AppendLabel(out, {{14, d.height - boxHeight - 24 + lineHeight * static_cast<double>(i + 1)}, d.legend[i]}, "start");
  }
  out += "</g>\n</svg>\n";
  return out;
}

}  // namespace tarvola::map
