// Land or sea at a point, from the crude GSHHG shorelines (coastline.h):
// the level of the bin's south-west corner, changed by every shoreline the
// way from that corner to the point crosses. Lakes count as land (a point in
// Lake Victoria is not at sea), ice shelves too; and, since the crude
// shoreline lies up to about 20 km off the true one (Rio, Venice and
// Singapore stand offshore in it; Bermuda and the Maldives are missing), a
// point at sea within 30 km of a shoreline counts as land.
#pragma once

#include <string>

namespace tarvola::coast {

enum class Surface {
  Sea,
  Land,        // 60 degrees south and north of it
  Antarctica,  // land south of 60 S: no place a point file's points usually are
  Unknown,     // no coastline data
};

// The surface at a point (degrees; longitudes beyond +-180 wrap, latitudes
// beyond +-90 and NaN are Unknown). The file is read once a process, when
// first asked (about 10 ms); the calls are safe from any thread.
Surface SurfaceAt(double lonDeg, double latDeg);

// Whether the coastline can be consulted; why not in why.
bool CoastlineAvailable(std::string* why = nullptr);

// The shoreline's level at a point, without the 30 km rule: 0 sea, 1 land,
// 2 lake, 3 island in a lake, 4 pond on it (ice shelves: land); -1 unknown.
// For the tests.
int LevelAt(double lonDeg, double latDeg);

}  // namespace tarvola::coast
