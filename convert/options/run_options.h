// The options of a file run, for every face: their names and help, the
// settings they hold, what combines with what, and the file format and run
// options they give. tarvola-convert and its manual page bind the table to
// its parser, tarvola-bench reads its arguments with it, the Python module
// sets keywords through it, and --detect fills in what was found.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/run/batch.h"
#include "convert/detect/detect.h"
#include "convert/model/expected.h"
#include "convert/model/file_format.h"

namespace tarvola::convert {

struct RunOptions {
  std::vector<std::string> files;
  bool header = false, lead = false, swapped = false, dms = false, south = false;
  std::optional<std::string> zone;  // to-geo's --zone, as given (empty is a zone text too)
  std::optional<std::string> output;  // "-": standard output
  std::optional<std::string> map;     // an SVG map of the run's points
  std::string threads;                // as given; ThreadCount reads it
  bool report = false, quiet = false;
  // The file format, as given (FileFormatOf reads it).
  std::string delimiter, form, badLines, outOfRange, lineEnds, comment, skip;
  std::string first, second;  // --lon/--lat or --easting/--northing
  bool quotes = false, decimalComma = false, westPositive = false, wrapLongitude = false, utf8 = false;
  // Zones: to-utm's forced zone (its --zone), exceptions and hemisphere
  // field; to-geo's zone and hemisphere columns.
  std::string forcedZone, zoneColumn, hemisphereColumn, latHemisphereColumn, lonHemisphereColumn;
  std::string pairColumn, pairOrder;  // to-utm: both coordinates in one field
  bool exceptions = false, hemisphereField = false;
  // Written beside the coordinates: to-utm's MGRS reference (and its digits),
  // both directions' grid convergence and point scale.
  bool mgrs = false, convergence = false, scale = false;
  std::string mgrsDigits;
  std::string mgrsColumn;  // to-geo: a field of MGRS references
  bool mgrsCentre = false;
  bool detect = false;  // the format found in the file's start, the options given winning
  Direction direction = Direction::ToUtm;
};

// One option of a file run: its long name (and other spellings), what it
// holds, and which directions have it. Exactly one of flag, text, optionalText
// is set.
struct RunOption {
  std::string_view name;       // "lat-first": --lat-first, lat_first=
  std::vector<std::string_view> aliases;  // other long names ("north-first")
  std::string_view shortName;  // "o" for -o, or empty
  std::string_view help;
  bool RunOptions::*flag = nullptr;
  std::string RunOptions::*text = nullptr;
  std::optional<std::string> RunOptions::*optionalText = nullptr;
};

// The options of a file run in direction, in the order the help lists them.
const std::vector<RunOption>& RunOptionTable(Direction direction);

// The option of direction called name: a long name or alias ("lat-first")
// or a short one ("o"), without dashes; nullptr when there is none.
const RunOption* FindRunOption(Direction direction, std::string_view name);

// Sets the option named name (a long name or alias, "-" or "_" between its
// words) of run: value for an option that takes one, "true"/"false" or none
// for a flag. What is wrong otherwise (an unknown name lists the names).
std::optional<std::string> SetRunOption(RunOptions& run, std::string_view name, std::optional<std::string> value);

// What is wrong with the options, if anything (a usage error).
std::optional<std::string> CheckRunOptions(const RunOptions& run);
// --threads: a whole number, 0 for the default; one past what the engine
// takes counts as what it takes. Nothing for a negative or non-numeric text.
std::optional<unsigned> ThreadCount(std::string_view text);

// What of run narrows detection (--detect, and detect with options): the
// options given, taken as set.
DetectGiven GivenOf(const RunOptions& run);
// The options of run as a command line would give them ("to-geo --delimiter
// blank --skip 1 --easting 1 --northing 2 --zone 54"), in the table's order,
// without the run's own settings (output, report, threads, map, detect).
std::string RunOptionsLine(const RunOptions& run);

// Fills the settings the options leave unset from a detected format.
void ApplyDetected(RunOptions& run, const DetectedFormat& detected);
// Why --detect gives no options: the file does not say (a failed file), or
// it says what the options given contradict (usage: a usage error).
struct DetectRefusal {
  std::string why;
  bool usage = false;
};
// The options of run with what detection finds in head: the options given
// are taken as set and only the rest is detected (--detect); or why not,
// naming the file as name.
Expected<RunOptions, DetectRefusal> WithDetected(const RunOptions& run, const std::string& name,
                                                 const InputStart& head);

// The format the options give, or what is wrong with them.
Expected<FileFormat, std::string> FileFormatOf(const RunOptions& run);
// A zone for to-utm's --zone: a whole number from 1 to 60.
std::optional<int> ForcedZone(std::string_view text);
// --form for one point ("decimal", "dms", "dms-any", "ddmm", "ddmmss").
std::optional<NumberForm> PointForm(std::string_view text);

// The options of a run, the format included (the options must have passed
// CheckRunOptions).
GeoToUTMFileOptions GeoToUtmOptions(const RunOptions& run);
UTMToGeoFileOptions UtmToGeoOptions(const RunOptions& run);

}  // namespace tarvola::convert
