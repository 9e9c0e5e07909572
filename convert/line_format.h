// The record line formats of the two batch directions: one input line (no
// line end) to one output line (with its CR LF), and the report's kinds of
// that line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "convert/batch.h"
#include "convert/line_check.h"

namespace tarvola::convert {

// Zone, easting and northing are written as FormatSignedNumber writes them,
// less the blank before a non-negative value; a negative one keeps its "-".
struct GeoToUTMLine {
  GeoToUTMFileOptions o;
  bool check = true;  // false: no report (the benchmark's yardstick)
  // Appends the output line; returns the line's kinds (0 for an empty line).
  KindSet operator()(std::string_view line, std::string& out) const;
  // The findings of a line with those kinds, numbered number.
  void Describe(std::string_view line, std::uint64_t number, const FindingSink& sink) const;
};

struct UTMToGeoLine {
  UTMToGeoFileOptions o;
  double zone;
  bool check = true;
  KindSet operator()(std::string_view line, std::string& out) const;
  void Describe(std::string_view line, std::uint64_t number, const FindingSink& sink) const;
};

// A flagged line of a block: its offset in the block and its kinds, packed.
struct LineFlag {
  std::uint64_t packed;
  std::uint64_t offset() const { return packed >> 8; }
  KindSet kinds() const { return static_cast<KindSet>(packed & 0xFF); }
};

// Converts every line of a block (cut at a line end or at the input's end),
// noting the flagged ones in flags; returns how many lines there were.
std::uint64_t ConvertBlock(const GeoToUTMLine& format, std::string_view block, std::string& out,
                           std::vector<LineFlag>& flags);
std::uint64_t ConvertBlock(const UTMToGeoLine& format, std::string_view block, std::string& out,
                           std::vector<LineFlag>& flags);

}  // namespace tarvola::convert
