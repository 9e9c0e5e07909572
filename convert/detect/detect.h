// What a file's first bytes say of its format: the delimiter, quotes, the
// decimal mark, comment and skipped lines, a header, the coordinate fields
// and their number form, found by themselves, with what is only a guess.
// The window's format dialog and tarvola-convert detect / --detect share it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/model/file_format.h"

namespace tarvola::convert {

// Detection reads no more than this of a file.
inline constexpr std::size_t kDetectBytes = 64 * 1024;

// The start of an input, as detection reads it.
struct InputStart {
  std::string bytes;      // at most kDetectBytes
  bool complete = false;  // the whole input
};

// Reads the start of fd. A descriptor with no data yet (opened without
// blocking: a pipe) is waited on in short steps while stopRequested, when
// given, says no; without it the start ends there.
InputStart ReadInputStart(int fd, const std::function<bool()>& stopRequested = {});

struct DetectedFormat {
  Direction direction = Direction::ToUtm;
  FileFormat format;
  bool header = false;
  // Guesses it is not sure of, one line each ("the coordinates are taken by
  // their values: fields 2 and 3").
  std::vector<std::string> unsure;
  // The zones a zone column holds in the records read, ascending.
  std::vector<int> zones;
  // A zone the file states in a skipped line or a comment ("WGS84 UTM 54N",
  // "+proj=utm +zone=22 +south", "EPSG:32633"), to-geo without a zone
  // column: --zone, and --south for a southern one.
  int statedZone = 0;
  bool statedSouth = false;
  // A line that states a zone UTM does not have ("UTM zone 61"), said where
  // the run then asks for a zone.
  std::string statedNoZone;
};

struct Detection {
  // Nothing when no reading of the start fits (not a point file, or no two
  // coordinate fields found); why in `why`.
  std::optional<DetectedFormat> best;
  // A second reading that fits as well as the first: the file does not say
  // which, and the caller must not pick one.
  std::optional<DetectedFormat> other;
  std::string why;
};

// What a user gave beside --detect: taken as set, so that only the rest is
// detected.
struct DetectGiven {
  std::optional<char> delimiter;
  bool quotes = false, decimalComma = false, header = false;
  std::optional<std::string> comment;
  std::optional<std::size_t> skip;
  std::optional<NumberForm> form;
  Column first, second;  // the coordinate fields, by number or header name
};

// head: the file's first bytes (at most kDetectBytes; complete: the whole
// file). direction: the one asked for, if any.
Detection DetectFileFormat(std::string_view head, bool complete, std::optional<Direction> direction,
                           const DetectGiven& given = {});

// The options that give a detected format: "to-utm --delimiter ';' --header
// --lon 4 --lat 3".
std::string OptionsLine(const DetectedFormat& detected);

}  // namespace tarvola::convert
