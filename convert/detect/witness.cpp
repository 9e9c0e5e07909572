// The coastline as a witness: where a reading of the records puts their
// points, on land or at sea, as a run with that reading would map them.
#include <algorithm>
#include <cmath>

#include "coast/land.h"
#include "convert/detect/table.h"
#include "convert/point/formatted_line.h"

namespace tarvola::convert::detection {
namespace {

// Enough points to tell, few enough that a look costs little.
constexpr std::size_t kMostLooked = 400;

}  // namespace

bool Verdict::atSea() const { return looked > 0 && sea * 5 > looked * 4; }
bool Verdict::onLand() const { return looked > 0 && land * 5 > looked * 4; }

std::string Verdict::seaShare() const {
  return std::to_string(sea) + " of " + std::to_string(looked) + (looked == 1 ? " point" : " points");
}

Verdict Witness(const Table& t, const DetectedFormat& g) {
  Verdict v;
  t.coastAsked = true;
  if (!coast::CoastlineAvailable()) return v;
  FormattedLine line;
  line.toUtm = g.direction == Direction::ToUtm;
  line.format = g.format;
  line.check = false;
  if (!line.toUtm && !g.format.zoneColumn.set() && !g.format.mgrsColumn.set()) {
    if (!g.statedZone) return v;  // no zone: nothing to map
    line.zone = g.statedZone;
    line.south = g.statedSouth;
  }
  const std::size_t header = t.header() ? 1 : 0;
  const std::string_view head = header && t.first < t.raw.size() ? t.records[t.raw[t.first]] : std::string_view();
  if (ResolveColumns(line, head)) return v;
  const std::size_t n = t.data.size();
  const std::size_t step = std::max<std::size_t>(1, n / kMostLooked);
  for (std::size_t i = 0; i < n; i += step) {
    const std::size_t at = t.first + header + i;
    if (at >= t.raw.size()) break;
    RunPoint p;
    if (!line.MapPoint(t.records[t.raw[at]], p) || !std::isfinite(p.lon) || !std::isfinite(p.lat)) continue;
    const coast::Surface s = coast::SurfaceAt(p.lon, p.lat);
    if (s == coast::Surface::Unknown) continue;
    ++v.looked;
    if (s == coast::Surface::Land) {
      ++v.land;
    } else {
      ++v.sea;  // the sea, or Antarctica's ice
    }
  }
  return v;
}

}  // namespace tarvola::convert::detection
