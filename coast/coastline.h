// World coastlines at crude resolution (GSHHG, as Debian's gmt-gshhg-low
// installs them): read for drawing points on a map, and for telling land
// from sea (land.h).
//
// Wessel, P., and W. H. F. Smith (1996), A global, self-consistent,
// hierarchical, high-resolution shoreline database, J. Geophys. Res. 101(B4),
// 8741-8743, doi:10.1029/96JB00104.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarvola::coast {

// Where Debian's gmt-gshhg-low puts the crude coastlines.
inline constexpr const char* kCoastlinePath = "/usr/share/gmt-gshhg/binned_GSHHS_c.nc";

struct LonLat {
  double lon;  // degrees, -180 to 180
  double lat;  // degrees
};

struct Coastline {
  // Polylines; each lies within one bin of the file (never across 180 degrees).
  std::vector<std::vector<LonLat>> lines;
  // Empty when the lines were read; else why there are none, in words.
  std::string missing;
  // What the file declares, for checks: bins, segments and points.
  int bins = 0, segments = 0, points = 0;
};

// The arrays of a binned GSHHG file, as read.
struct CoastArrays {
  int binMinutes = 0, perRow = 0, rows = 0;
  int bins = 0, segments = 0, points = 0;
  std::vector<int> firstSegment, segmentInfo, firstPoint;
  std::vector<std::int16_t> segmentsInBin;
  // The levels at each bin's corners (3 bits each: SW in bits 9-11, SE 6-8,
  // NE 3-5, NW 0-2; ice shelves as land), and each segment's Antarctic flag.
  std::vector<std::int16_t> nodeLevels;
  std::vector<std::int8_t> antarctic;
  // The offsets are unsigned 16-bit values stored as signed shorts.
  std::vector<std::uint16_t> dx, dy;
};

// The lines of the arrays into coast (and its counts). Every count and
// offset is checked against the arrays' sizes first, in 64-bit arithmetic,
// so that no file, however made, reads outside them: false (and nothing
// added) when the counts do not fit together.
bool CoastLines(const CoastArrays& a, Coastline& coast);

// Reads the arrays of a binned GSHHG file into a, checked as CoastLines
// checks them; why there are none otherwise.
bool LoadCoastArrays(const std::string& path, CoastArrays& a, std::string& why);

// Reads the binned GSHHG file: 20-degree bins (a row of them per band of
// latitude, rows from the north pole down), each holding segments whose
// points are 16-bit offsets (1/65535 of the bin) from the bin's south-west
// corner. A file that is missing or unreadable gives no lines and says why.
Coastline LoadCoastline(const std::string& path = kCoastlinePath);

}  // namespace tarvola::coast
