// The record line formats of the two batch directions: one input line (no
// line end) to one output line (with its CR LF).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "convert/batch.h"

namespace tarvola::convert {

// Zone, easting and northing are written as FormatSignedNumber writes them,
// less the blank before a non-negative value; a negative one keeps its "-".
struct GeoToUTMLine {
  GeoToUTMFileOptions o;
  void operator()(std::string_view line, std::string& out) const;
};

struct UTMToGeoLine {
  UTMToGeoFileOptions o;
  double zone;
  void operator()(std::string_view line, std::string& out) const;
};

// Converts every line of a block (cut at a line end or at the input's end)
// and returns how many there were.
std::uint64_t ConvertBlock(const GeoToUTMLine& format, std::string_view block, std::string& out);
std::uint64_t ConvertBlock(const UTMToGeoLine& format, std::string_view block, std::string& out);

}  // namespace tarvola::convert
