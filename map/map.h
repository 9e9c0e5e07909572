// A map of the points of a run: coastlines, a graticule, the equator, the UTM
// zone boundaries and the points, in a plain longitude/latitude
// (equirectangular) view, given as drawing primitives that the window paints
// and the command line writes as SVG.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "convert/model/findings.h"
#include "coast/coastline.h"

namespace tarvola::map {

// The coastline is the core's (coast/): the map draws it.
using coast::Coastline;
using coast::LoadCoastline;
using coast::LonLat;
using coast::kCoastlinePath;


// A point as a run read it (to-utm) or wrote it (to-geo).
using MapPoint = convert::RunPoint;

// The part of the world shown, in degrees.
struct Extent {
  double west = -180, east = 180, south = -90, north = 90;
  double width() const { return east - west; }
  double height() const { return north - south; }
};

// A point's place on the map: outside +-180 or +-90 it is drawn at the edge.
LonLat Placed(const MapPoint& p);

// The points' extent with a margin of a tenth of it (at least half a degree)
// each side, widened to the aspect (width / height of the drawing, degrees of
// longitude and latitude drawn alike); the world for no points.
Extent FitExtent(std::span<const MapPoint> points, double aspect);
struct PointCounts;
Extent FitExtent(const PointCounts& counts, double aspect);
// The extent zoomed by factor (2: twice as close) about the point at
// (fx, fy), fractions of the view from its north-west corner.
Extent Zoomed(const Extent& view, double factor, double fx = 0.5, double fy = 0.5);
// The extent moved by fractions of its width and height (east and north positive).
Extent Panned(const Extent& view, double dx, double dy);

// The indices of the points drawn: every one when there are at most bound,
// else every flagged point and clean ones evenly spread up to the bound.
std::vector<std::size_t> Decimate(std::span<const MapPoint> points, std::size_t bound);

struct XY {
  double x, y;  // pixels from the drawing's top-left corner
};
struct Polyline {
  std::vector<XY> points;
};
struct Label {
  XY at;
  std::string text;  // UTF-8
};
struct DrawnPoint {
  XY at;
  std::size_t index;  // into the points given
  bool flagged;
};

// What the map says of its points, counted over all of them.
struct PointCounts {
  std::uint64_t points = 0, flagged = 0, outsideLongitude = 0, outsideLatitude = 0;
  double south = 0, north = 0, west = 0, east = 0;  // the extent of the points (placed), degrees
};
PointCounts CountPoints(std::span<const MapPoint> points);
// "1 304 points between 24.3° N and 45.5° N, 123.0° E and 146.0° E; 2 flagged, 1 outside ±90°".
std::string DescribePoints(const PointCounts& counts);

struct Drawing {
  double width = 0, height = 0;
  Extent view;
  std::vector<Polyline> coast;      // within the view's bounds (clipped by the painter)
  std::vector<Polyline> graticule;  // meridians and parallels
  std::vector<Label> graticuleLabels;
  Polyline equator;                 // empty when the equator is out of view
  std::vector<Polyline> zoneLines;  // the UTM zone boundaries, 80 S to 84 N
  std::vector<Label> zoneLabels;    // zone numbers along the top of the view
  std::vector<DrawnPoint> points;   // clean first, then flagged (drawn on top)
  PointCounts counts;
  std::string coastNote;            // why no coastlines are drawn, or empty
  std::string description;          // DescribePoints(counts)
  std::vector<std::string> legend;  // the legend's lines, in order
};

struct MapSettings {
  double width = 1000, height = 600;  // pixels
  bool exceptions = false;            // the Norway and Svalbard zone boundaries
  std::size_t bound = 200000;         // points drawn at most (flagged ones always)
};

// The drawing of points over coast in view. drawn: the indices to draw (from
// Decimate, computed once for a run and kept as the view moves); counts:
// CountPoints(points) when already known.
Drawing Draw(const Coastline& coast, std::span<const MapPoint> points, std::span<const std::size_t> drawn,
             const Extent& view, const MapSettings& settings, const PointCounts* counts = nullptr);

// A whole drawing as an SVG document; with threads > 1 the points' elements
// are written on that many threads (the same bytes).
std::string ToSvg(const Drawing& drawing, unsigned threads = 1);

// The colours of the two kinds of points, and of the lines, as "#rrggbb".
inline constexpr const char* kCleanColour = "#1f5fbf";
inline constexpr const char* kFlaggedColour = "#d7301f";
inline constexpr const char* kCoastColour = "#6b7b5a";
inline constexpr const char* kZoneColour = "#b04fb0";
inline constexpr const char* kGraticuleColour = "#c8c8c8";
inline constexpr const char* kEquatorColour = "#808080";
inline constexpr const char* kBackgroundColour = "#f4f7fb";

}  // namespace tarvola::map
