#include "cli/file_options.h"

#include <limits>

namespace tarvola::cli {
namespace {

// Marks an argument that starts like a negative number so that the parser
// takes it as a value. An argument that itself starts with the mark is
// marked too, so that Unmark always removes exactly one.
constexpr char kValueMark = '\x1F';

}  // namespace

void AddFileOptions(CLI::App& c, FileRunOptions& run, Direction direction) {
  const bool toUtm = direction == Direction::ToUtm;
  c.add_option("FILE", run.files, "Files to convert; '-' reads standard input and writes standard output")
      ->required();
  c.add_flag("--header", run.header, "The first line is a header, copied (\"Ignor 1st Row\")");
  c.add_flag("--lead", run.lead, "Each record starts with a point number or other field (\"Ignor 1st Field\")");
  if (toUtm) {
    c.add_flag("--lat-first", run.swapped, "Latitude comes before longitude (\"NE_(Lat Long)\")");
  } else {
    c.add_flag("--north-first", run.swapped, "Northing comes before easting (\"NE_(Lat Long)\")");
  }
  c.add_flag("--dms", run.dms, "Degree-minute-second texts (DD-MM-SS.SSSS) instead of decimal degrees");
  if (!toUtm) {
    c.add_option("--zone", run.zone, "The points' UTM zone, as the window's zone box reads it")->required();
    c.add_flag("--south", run.south, "Northings carry the southern false northing");
  }
  c.add_option("-o,--output", run.output,
               "Write the output here instead (one FILE only; also atomically); '-' writes standard output");
  c.add_option("--threads", run.threads,
               "Threads to convert on: 0 (the default) is one per core for large inputs; never more than one per "
               "core, nor more than the input has blocks");
  c.add_flag("--report", run.report, "List every finding of the run report (default: the first 10)");
  c.add_flag("-q,--quiet", run.quiet, "Print only failures");
}

std::optional<std::string> CheckFileOptions(const FileRunOptions& run) {
  if (run.output && run.output->empty()) return "-o/--output needs a file name ('-' for standard output)";
  if (run.output && run.files.size() > 1) return "-o takes one FILE";
  if (!ThreadCount(run.threads)) return "--threads takes a whole number of threads, not \"" + run.threads + "\"";
  return std::nullopt;
}

std::optional<unsigned> ThreadCount(std::string_view text) {
  if (text.empty()) return 0u;
  unsigned long long n = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n > std::numeric_limits<unsigned>::max() ? n : n * 10 + static_cast<unsigned>(c - '0');
  }
  return static_cast<unsigned>(std::min<unsigned long long>(n, std::numeric_limits<unsigned>::max()));
}

convert::GeoToUTMFileOptions GeoToUtmOptions(const FileRunOptions& run) {
  convert::GeoToUTMFileOptions o;
  o.ignoreFirstRow = run.header;
  o.skipLead = run.lead;
  o.latFirst = run.swapped;
  o.dms = run.dms;
  return o;
}

convert::UTMToGeoFileOptions UtmToGeoOptions(const FileRunOptions& run) {
  convert::UTMToGeoFileOptions o;
  o.ignoreFirstRow = run.header;
  o.skipLead = run.lead;
  o.northFirst = run.swapped;
  o.dms = run.dms;
  o.south = run.south;
  o.zoneText = run.zone;
  o.decimalSeparator = ".";
  return o;
}

std::vector<std::string> MarkNegativeValues(int argc, char** argv) {
  std::vector<std::string> args;
  bool options = true;
  for (int i = 0; i < argc; ++i) {
    std::string a = argv[i];
    if (i > 0 && options && a == "--") {
      options = false;  // the rest are values, marked so; the parser never sees "--"
      continue;
    }
    const bool negative = a.size() >= 2 && a[0] == '-' && ((a[1] >= '0' && a[1] <= '9') || a[1] == '.');
    const bool marked = !a.empty() && a[0] == kValueMark;
    if (i > 0 && (negative || marked || (!options && !a.empty() && a != "-"))) a.insert(a.begin(), kValueMark);
    // "--zone=" gives the option an empty value.
    if (i > 0 && options && a.size() > 3 && a.rfind("--", 0) == 0 && a.back() == '=') {
      a.pop_back();
      args.push_back(a);
      a = std::string(1, kValueMark);
    }
    args.push_back(a);
  }
  return args;
}

void Unmark(std::string& s) {
  if (!s.empty() && s[0] == kValueMark) s.erase(0, 1);
}

}  // namespace tarvola::cli
