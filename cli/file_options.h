// The options of a file run, one table for every program that runs files
// (tarvola-convert's to-utm and to-geo, tarvola-bench convert), and the
// argument handling they share.
#pragma once

#include <CLI/CLI.hpp>

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "convert/batch.h"
#include "convert/detect.h"

namespace tarvola::cli {

enum class Direction { ToUtm, ToGeo };

struct FileRunOptions {
  std::vector<std::string> files;
  bool header = false, lead = false, swapped = false, dms = false, south = false;
  std::optional<std::string> zone;  // to-geo's --zone, as given (empty is a zone text too)
  std::optional<std::string> output;  // "-": standard output
  std::string threads;                // as given; ThreadCount reads it
  bool report = false, quiet = false;
  // The file format, as given (FileFormatOf reads it).
  std::string delimiter, form, badLines, lineEnds, comment, skip;
  std::string first, second;  // --lon/--lat or --easting/--northing
  bool quotes = false, decimalComma = false, westPositive = false, wrapLongitude = false, utf8 = false;
  // Zones: to-utm's forced zone (its --zone), exceptions and hemisphere
  // field; to-geo's zone and hemisphere columns.
  std::string forcedZone, zoneColumn, hemisphereColumn;
  bool exceptions = false, hemisphereField = false;
  bool detect = false;  // the format found in the file's start, the options given winning
  Direction direction = Direction::ToUtm;
};

// Adds the options of a file run in direction to command.
void AddFileOptions(CLI::App& command, FileRunOptions& run, Direction direction);
// What is wrong with the options once parsed (a usage error), if anything.
std::optional<std::string> CheckFileOptions(const FileRunOptions& run);
// --threads: a whole number, 0 for the default; one past what the engine
// takes counts as what it takes. Nothing for a negative or non-numeric text.
std::optional<unsigned> ThreadCount(std::string_view text);

// Fills the settings the options leave unset from a detected format.
void ApplyDetected(FileRunOptions& run, const convert::DetectedFormat& detected);
// The options of run with what detection finds in head, the options given
// winning (--detect); or why the file does not say, naming it as name.
convert::Expected<FileRunOptions, std::string> WithDetected(const FileRunOptions& run, const std::string& name,
                                                            const convert::InputStart& head);

// The format the options give, or what is wrong with them.
convert::Expected<convert::FileFormat, std::string> FileFormatOf(const FileRunOptions& run);
// A zone for to-utm's --zone: a whole number from 1 to 60.
std::optional<int> ForcedZone(std::string_view text);
// --form for one point ("decimal", "dms", "dms-any", "ddmm", "ddmmss").
std::optional<convert::NumberForm> PointForm(std::string_view text);

// The options of a run, the format included (the options must have passed
// CheckFileOptions).
convert::GeoToUTMFileOptions GeoToUtmOptions(const FileRunOptions& run);
convert::UTMToGeoFileOptions UtmToGeoOptions(const FileRunOptions& run);

// The program's arguments for the parser, byte for byte, with those that look
// like negative numbers ("-3", "-16-22-10") marked as values; Unmark takes the
// mark off a parsed value again.
// The value of an option in valueOptions ("--comment", "-o") is marked
// whatever it looks like ("--", "-o"): it is that option's value, never
// read as an option itself.
std::vector<std::string> MarkNegativeValues(int argc, char** argv, const std::set<std::string>& valueOptions = {});
// The names ("--zone", "-o") of the options of app and its commands that
// take a value.
std::set<std::string> ValueOptions(const CLI::App& app);
void Unmark(std::string& value);
// Unmark on every value of a file run's options.
void UnmarkAll(FileRunOptions& run);

}  // namespace tarvola::cli
