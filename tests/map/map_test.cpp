// The map: the coastline file as the package installs it, where points and
// grid lines are placed, which points are drawn, and the SVG read back.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "coast/coastline.h"
#include "map/map.h"

namespace {

using namespace tarvola::map;

const Coastline& Coast() {
  static const Coastline coast = LoadCoastline();
  return coast;
}

TEST(Coastline, ReadsTheBinsAndSegmentsTheFileDeclares) {
  if (!std::filesystem::exists(kCoastlinePath)) GTEST_SKIP() << "gmt-gshhg-low is not installed";
  const Coastline& c = Coast();
  ASSERT_TRUE(c.missing.empty()) << c.missing;
  EXPECT_EQ(c.bins, 162);  // 20-degree bins: 18 a row, 9 rows
  EXPECT_EQ(c.lines.size(), static_cast<std::size_t>(c.segments));
  std::size_t points = 0;
  for (const auto& line : c.lines) {
    points += line.size();
    for (const LonLat& p : line) {
      ASSERT_LE(std::fabs(p.lon), 180.0);
      ASSERT_LE(std::fabs(p.lat), 90.0);
    }
  }
  EXPECT_EQ(points, static_cast<std::size_t>(c.points));
  // Cabo da Roca, the west end of the European mainland.
  double nearest = INFINITY;
  for (const auto& line : c.lines) {
    for (const LonLat& p : line) nearest = std::min(nearest, std::hypot(p.lon - -9.5007, p.lat - 38.7804));
  }
  EXPECT_LT(nearest, 0.01);
}

TEST(Coastline, AMissingFileGivesNoLinesAndSaysSo) {
  for (const char* path : {"/nonexistent/coast.nc", "/etc/hostname"}) {
    const Coastline c = LoadCoastline(path);
    EXPECT_TRUE(c.lines.empty());
    EXPECT_NE(c.missing.find("no coastline data"), std::string::npos) << c.missing;
  }
}

std::vector<std::size_t> All(std::size_t n) {
  std::vector<std::size_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = i;
  return v;
}

TEST(Map, PlacesPointsAndZoneLinesInTheView) {
  // The world on 360 x 180 pixels: a degree a pixel.
  const std::vector<MapPoint> pts = {{0, 0}, {16.37, 48.21}, {-200, 95, 0, 3}, {179.9, -89.9}};
  const Drawing d = Draw(Coastline{}, pts, All(pts.size()), Extent{}, {360, 180});
  struct Case {
    std::size_t index;
    double x, y;
  } cases[] = {{0, 180, 90}, {1, 196.37, 41.79}, {2, 0, 0}, {3, 359.9, 179.9}};
  ASSERT_EQ(d.points.size(), pts.size());
  for (const Case& c : cases) {
    const auto it = std::find_if(d.points.begin(), d.points.end(), [&](const DrawnPoint& p) { return p.index == c.index; });
    ASSERT_NE(it, d.points.end());
    EXPECT_NEAR(it->at.x, c.x, 1e-9) << c.index;
    EXPECT_NEAR(it->at.y, c.y, 1e-9) << c.index;
    EXPECT_EQ(it->flagged, pts[c.index].flagged());
  }
  EXPECT_TRUE(d.points.back().flagged) << "flagged points are drawn last, on top";
  EXPECT_EQ(d.counts.outsideLatitude, 1u);
  EXPECT_EQ(d.counts.outsideLongitude, 1u);
  // Without exceptions: a line at every sixth degree, 80 S to 84 N.
  ASSERT_EQ(d.zoneLines.size(), 61u);
  for (std::size_t i = 0; i < d.zoneLines.size(); ++i) {
    EXPECT_DOUBLE_EQ(d.zoneLines[i].points[0].x, 6.0 * i);
    EXPECT_DOUBLE_EQ(d.zoneLines[i].points[0].y, 90 + 80);
    EXPECT_DOUBLE_EQ(d.zoneLines[i].points[1].y, 90 - 84);
  }
  EXPECT_FALSE(d.coastNote.empty());
}

TEST(Map, ExceptionsMoveTheNorwayAndSvalbardBoundaries) {
  const Drawing d = Draw(Coastline{}, {}, {}, Extent{}, {360, 180, true});
  // (longitude, south, north) of the runs at a few boundaries.
  auto runsAt = [&](double lon) {
    std::vector<std::pair<double, double>> runs;
    for (const Polyline& l : d.zoneLines) {
      if (std::fabs(l.points[0].x - (lon + 180)) < 1e-9) runs.push_back({90 - l.points[0].y, 90 - l.points[1].y});
    }
    return runs;
  };
  using Runs = std::vector<std::pair<double, double>>;
  EXPECT_EQ(runsAt(3), (Runs{{56, 64}}));                 // zone 32 reaches west to 3 E
  EXPECT_EQ(runsAt(6), (Runs{{-80, 56}, {64, 72}}));      // not in Norway, not in Svalbard
  EXPECT_EQ(runsAt(9), (Runs{{72, 84}}));                 // Svalbard: 31 up to 9 E
  EXPECT_EQ(runsAt(12), (Runs{{-80, 72}}));
  EXPECT_EQ(runsAt(42), (Runs{{-80, 84}}));                // 37 ends where it always does
  EXPECT_EQ(runsAt(-174), (Runs{{-80, 84}}));
}

TEST(Map, FitsTheExtentWithItsMarginToTheAspect) {
  struct Case {
    std::vector<MapPoint> points;
    double aspect;
    Extent want;
  } cases[] = {
      {{{10, 50}, {20, 52}}, 2, {9, 21, 48, 54}},   // the height widened to the aspect
      {{{10, 50}, {11, 60}}, 0.5, {7.5, 13.5, 49, 61}},  // the half-degree margin, then the aspect
      {{{5, 5}}, 1, {4.5, 5.5, 4.5, 5.5}},            // one point
      {{{-190, 100}, {170, 80}}, 2, {-215, 205, -20, 190}},  // placed at the edge first
      {{}, 2, {-180, 180, -90, 90}},
  };
  for (const Case& c : cases) {
    const Extent e = FitExtent(c.points, c.aspect);
    EXPECT_NEAR(e.west, c.want.west, 1e-9);
    EXPECT_NEAR(e.east, c.want.east, 1e-9);
    EXPECT_NEAR(e.south, c.want.south, 1e-9);
    EXPECT_NEAR(e.north, c.want.north, 1e-9);
  }
  const Extent z = Zoomed({0, 10, 0, 10}, 2, 0.25, 0.5);
  EXPECT_DOUBLE_EQ(z.west, 1.25);
  EXPECT_DOUBLE_EQ(z.east, 6.25);
  EXPECT_DOUBLE_EQ(z.south, 2.5);
  EXPECT_DOUBLE_EQ(z.north, 7.5);
}

TEST(Map, DecimationKeepsEveryFlaggedPoint) {
  std::vector<MapPoint> pts(1000);
  for (std::size_t i = 0; i < pts.size(); ++i) pts[i].kinds = (i % 97 == 5) ? 1 : 0;
  for (const std::size_t bound : {0u, 5u, 100u, 999u, 1000u, 5000u}) {
    const std::vector<std::size_t> kept = Decimate(pts, bound);
    std::size_t flagged = 0;
    for (std::size_t i = 0; i < kept.size(); ++i) {
      if (i) ASSERT_LT(kept[i - 1], kept[i]);
      flagged += pts[kept[i]].flagged();
    }
    EXPECT_EQ(flagged, 11u) << bound;
    EXPECT_EQ(kept.size(), bound >= pts.size() ? pts.size() : std::max<std::size_t>(bound, 11)) << bound;
  }
}

TEST(Map, DescribesThePointsInWords) {
  struct Case {
    std::vector<MapPoint> points;
    const char* want;
  } cases[] = {
      {{}, "no points"},
      {{{16.37, 48.21}}, "1 point at 48.2\u00B0 N, 16.4\u00B0 E"},
      {{{123, 24.3}, {146, 45.5, 0, 2}, {130, 100, 0, 1}},
       "3 points between 24.3\u00B0 N and 90.0\u00B0 N, 123.0\u00B0 E and 146.0\u00B0 E; 2 flagged, 1 outside \u00B190\u00B0"},
      {{{-70.5, -33.4}, {-70.6, -33.5}}, "2 points between 33.5\u00B0 S and 33.4\u00B0 S, 70.6\u00B0 W and 70.5\u00B0 W"},
  };
  for (const Case& c : cases) EXPECT_EQ(DescribePoints(CountPoints(c.points)), c.want);
  std::vector<MapPoint> many(1304, MapPoint{10, 10});
  EXPECT_EQ(DescribePoints(CountPoints(many)).substr(0, 12), "1 304 points");
}

TEST(Map, TheSvgReadsBackItsPointsColoursAndZoneLines) {
  const std::vector<MapPoint> pts = {{16.37, 48.21, 2}, {16.40, 48.30, 3, 1 << 4}, {15.9, 47.9, 4}};
  const Extent view = FitExtent(pts, 2);
  const Drawing d = Draw(Coastline{}, pts, All(pts.size()), view, {800, 400});
  const std::string svg = ToSvg(d);
  auto group = [&](const std::string& id) {
    const std::size_t a = svg.find("<g id=\"" + id + "\"");
    EXPECT_NE(a, std::string::npos) << id;
    return svg.substr(a, svg.find("</g>", a) - a);
  };
  auto count = [](const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  // Clean points are dots (a zero-length line with round ends), flagged ones crosses.
  EXPECT_EQ(count(group("clean"), "h0"), 2u);
  EXPECT_NE(group("clean").find(std::string("stroke=\"") + kCleanColour), std::string::npos);
  EXPECT_EQ(count(group("flagged"), "l6 6m0 -6l-6 6"), 1u);
  EXPECT_NE(group("flagged").find(std::string("stroke=\"") + kFlaggedColour), std::string::npos);
  // The view holds 14.x to 17.x E: the boundary of zones 33 and 34 at 18 E is
  // out of it, the one of 32 and 33 at 12 E too; so no zone line, and zone 33 named.
  EXPECT_EQ(count(group("zones"), "<polyline"), d.zoneLines.size());
  EXPECT_NE(group("zone-numbers").find(">33</text>"), std::string::npos);
  // A point's dot where the drawing puts it.
  const std::regex circle("M([0-9.]+) ([0-9.]+)h0");
  std::smatch m;
  const std::string clean = group("clean");
  ASSERT_TRUE(std::regex_search(clean, m, circle));
  EXPECT_NEAR(std::stod(m[1]), d.points[0].at.x, 0.05);
  EXPECT_NEAR(std::stod(m[2]), d.points[0].at.y, 0.05);
  EXPECT_NE(svg.find("<desc>3 points between"), std::string::npos);
  EXPECT_NE(svg.find("no coastline data"), std::string::npos);

  // Written on threads, a large map has the same bytes.
  std::vector<MapPoint> many(90001);
  for (std::size_t i = 0; i < many.size(); ++i) {
    many[i] = {-20 + static_cast<double>(i % 400) * 0.1, 30 + static_cast<double>(i / 400) * 0.1, i + 1, i % 7 == 0 ? 1u : 0u};
  }
  const Drawing big = Draw(Coastline{}, many, All(many.size()), FitExtent(many, 1.5), {1200, 800});
  EXPECT_EQ(ToSvg(big, 4), ToSvg(big, 1));
}

}  // namespace
