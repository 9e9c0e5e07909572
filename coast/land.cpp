#include "coast/land.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "coast/coastline.h"

namespace tarvola::coast {
namespace {

// The Antarctic grounding line: the shore under the ice shelves, which count
// as land here (the ice front is the shoreline).
constexpr int kGroundingLine = 6;
constexpr double kUnits = 65535.0;        // a bin's side in its point offsets
constexpr double kShoreSlackKm = 30.0;    // sea this near a shoreline counts as land
constexpr double kKmPerDegreeLat = 110.57;
constexpr double kKmPerDegreeLonAtEquator = 111.32;

struct Point {
  double x, y;  // offsets from the bin's south-west corner, 0 .. 65535
};

struct Segment {
  int level;
  std::vector<Point> points;
  Point low, high;  // the points' box
};

struct Bin {
  int southWestLevel = 0;
  double west = 0, south = 0;  // degrees, west within 0 .. 360
  std::vector<Segment> segments;
};

struct World {
  bool read = false;
  std::string why;
  int perRow = 0, rows = 0;
  double size = 0;  // degrees a bin
  std::vector<Bin> bins;
};

World Load() {
  World w;
  CoastArrays a;
  if (!LoadCoastArrays(kCoastlinePath, a, w.why)) return w;
  if (a.nodeLevels.size() != static_cast<std::size_t>(a.bins) ||
      a.antarctic.size() != static_cast<std::size_t>(a.segments)) {
    w.why = "no coastline data (its corner levels are missing)";
    return w;
  }
  w.perRow = a.perRow;
  w.rows = a.rows;
  w.size = a.binMinutes / 60.0;
  w.bins.resize(static_cast<std::size_t>(a.bins));
  for (std::size_t b = 0; b < w.bins.size(); ++b) {
    Bin& bin = w.bins[b];
    bin.southWestLevel = (static_cast<std::uint16_t>(a.nodeLevels[b]) >> 9) & 7;
    bin.west = static_cast<double>(b % static_cast<std::size_t>(a.perRow)) * w.size;
    bin.south = 90.0 - static_cast<double>(b / static_cast<std::size_t>(a.perRow) + 1) * w.size;
    // The counts were checked against the arrays (CoastLines).
    const std::int64_t first = a.firstSegment[b], n = static_cast<std::uint16_t>(a.segmentsInBin[b]);
    for (std::int64_t s = first; s >= 0 && s < first + n && s < a.segments; ++s) {
      const auto info = static_cast<std::uint32_t>(a.segmentInfo[static_cast<std::size_t>(s)]);
      const int level = static_cast<int>((info >> 6) & 7);
      const std::int64_t count = info >> 9, p0 = a.firstPoint[static_cast<std::size_t>(s)];
      if (level == kGroundingLine || p0 < 0 || count < 2 || p0 + count > a.points) continue;
      Segment seg{level, {}, {kUnits, kUnits}, {0, 0}};
      for (std::int64_t k = p0; k < p0 + count; ++k) {
        const Point q{static_cast<double>(a.dx[static_cast<std::size_t>(k)]),
                      static_cast<double>(a.dy[static_cast<std::size_t>(k)])};
        seg.points.push_back(q);
        seg.low = {std::min(seg.low.x, q.x), std::min(seg.low.y, q.y)};
        seg.high = {std::max(seg.high.x, q.x), std::max(seg.high.y, q.y)};
      }
      bin.segments.push_back(std::move(seg));
    }
  }
  w.read = true;
  return w;
}

const World& TheWorld() {
  static const World w = Load();
  return w;
}

// The bin of a point and its place in it; false beyond the globe.
bool Locate(const World& w, double lonDeg, double latDeg, std::size_t& bin, Point& p) {
  if (!std::isfinite(lonDeg) || !(std::fabs(latDeg) <= 90.0)) return false;
  double lon = std::fmod(lonDeg, 360.0);
  if (lon < 0) lon += 360.0;
  if (lon >= 360.0) lon = 0.0;
  // Half-open bins: west <= lon < east, south <= lat < north (90 N in the
  // top row).
  const int col = std::min(w.perRow - 1, static_cast<int>(std::floor(lon / w.size)));
  const int row = std::clamp(static_cast<int>(std::ceil((90.0 - latDeg) / w.size)) - 1, 0, w.rows - 1);
  bin = static_cast<std::size_t>(row) * static_cast<std::size_t>(w.perRow) + static_cast<std::size_t>(col);
  const Bin& b = w.bins[bin];
  p = {(lon - b.west) / w.size * kUnits, (latDeg - b.south) / w.size * kUnits};
  return true;
}

// The level at p, from the south-west corner's: the shorelines the straight
// way from the corner to p crosses, in their order along it; crossing one of
// level L sets the level to L - 1 where it was L, else to L.
int WalkFromCorner(const Bin& b, Point p) {
  std::vector<std::pair<double, int>> crossings;  // along the way (0 .. 1), level
  if (p.x > 0 || p.y > 0) {
    // Which side of the way a point lies on. On the corner's own edges the
    // way runs along the bin's side: the side inward is the one a shoreline
    // ending on that edge comes from, so that it counts as crossed.
    const double sign = p.x == 0 ? -1.0 : 1.0;
    auto side = [&](Point q) { return sign * (p.x * q.y - p.y * q.x); };
    const double length2 = p.x * p.x + p.y * p.y;
    for (const Segment& s : b.segments) {
      for (std::size_t k = 0; k + 1 < s.points.size(); ++k) {
        const Point a = s.points[k], c = s.points[k + 1];
        const double sa = side(a), sc = side(c);
        if ((sa > 0) == (sc > 0)) continue;
        const double u = sa / (sa - sc);
        const Point x{a.x + u * (c.x - a.x), a.y + u * (c.y - a.y)};
        const double t = (x.x * p.x + x.y * p.y) / length2;
        if (t >= 0.0 && t <= 1.0) crossings.emplace_back(t, s.level);
      }
    }
  }
  std::sort(crossings.begin(), crossings.end());
  int level = b.southWestLevel;
  for (const auto& [t, l] : crossings) level = level == l ? l - 1 : l;
  return level;
}

// Whether a shoreline of the point's bin or its neighbours lies within km.
bool ShoreWithin(const World& w, double lonDeg, double latDeg, double km) {
  // Kilometres a bin unit east and north, near the point.
  const double kmEast = kKmPerDegreeLonAtEquator * std::cos(latDeg * 3.14159265358979323846 / 180.0) * w.size / kUnits;
  const double kmNorth = kKmPerDegreeLat * w.size / kUnits;
  // The reach in bin units each way (all of a bin's width near the poles).
  const double reachX = kmEast > km / kUnits ? km / kmEast : kUnits, reachY = km / kmNorth;
  std::size_t home;
  Point unused;
  if (!Locate(w, lonDeg, latDeg, home, unused)) return false;
  const int row0 = static_cast<int>(home) / w.perRow, col0 = static_cast<int>(home) % w.perRow;
  for (int dr = -1; dr <= 1; ++dr) {
    const int row = row0 + dr;
    if (row < 0 || row >= w.rows) continue;
    for (int dc = -1; dc <= 1; ++dc) {
      const int col = ((col0 + dc) % w.perRow + w.perRow) % w.perRow;
      const Bin& b = w.bins[static_cast<std::size_t>(row * w.perRow + col)];
      // The point in this bin's units (its longitude the short way round).
      const Point p{std::remainder(lonDeg - b.west, 360.0) / w.size * kUnits, (latDeg - b.south) / w.size * kUnits};
      for (const Segment& s : b.segments) {
        if (p.x + reachX < s.low.x || p.x - reachX > s.high.x || p.y + reachY < s.low.y || p.y - reachY > s.high.y) {
          continue;
        }
        for (std::size_t k = 0; k + 1 < s.points.size(); ++k) {
          const double ax = (s.points[k].x - p.x) * kmEast, ay = (s.points[k].y - p.y) * kmNorth;
          const double cx = (s.points[k + 1].x - p.x) * kmEast, cy = (s.points[k + 1].y - p.y) * kmNorth;
          if ((ay > km && cy > km) || (ay < -km && cy < -km) || (ax > km && cx > km) || (ax < -km && cx < -km)) continue;
          const double ex = cx - ax, ey = cy - ay, e2 = ex * ex + ey * ey;
          const double u = e2 > 0 ? std::clamp(-(ax * ex + ay * ey) / e2, 0.0, 1.0) : 0.0;
          const double dx = ax + u * ex, dy = ay + u * ey;
          if (dx * dx + dy * dy <= km * km) return true;
        }
      }
    }
  }
  return false;
}

}  // namespace

bool CoastlineAvailable(std::string* why) {
  const World& w = TheWorld();
  if (why) *why = w.why;
  return w.read;
}

int LevelAt(double lonDeg, double latDeg) {
  const World& w = TheWorld();
  std::size_t bin;
  Point p;
  if (!w.read || !Locate(w, lonDeg, latDeg, bin, p)) return -1;
  return WalkFromCorner(w.bins[bin], p);
}

Surface SurfaceAt(double lonDeg, double latDeg) {
  const int level = LevelAt(lonDeg, latDeg);
  if (level < 0) return Surface::Unknown;
  const bool land = level > 0 || ShoreWithin(TheWorld(), lonDeg, latDeg, kShoreSlackKm);
  if (!land) return Surface::Sea;
  return latDeg < -60.0 ? Surface::Antarctica : Surface::Land;
}

}  // namespace tarvola::coast
