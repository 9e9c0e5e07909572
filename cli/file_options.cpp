#include "cli/file_options.h"

#include <algorithm>
#include <limits>
#include <string>

#include "geodesy/constants.h"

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
  // The window's one box serves both directions, and so do both spellings.
  if (toUtm) {
    c.add_flag("--lat-first,--north-first", run.swapped, "Latitude comes before longitude (\"NE_(Lat Long)\")");
  } else {
    c.add_flag("--north-first,--lat-first", run.swapped, "Northing comes before easting (\"NE_(Lat Long)\")");
  }
  c.add_flag("--dms", run.dms, "Degree-minute-second texts (DD-MM-SS.SSSS) instead of decimal degrees");
  if (toUtm) {
    c.add_option("--zone", run.forcedZone,
                 "Project every point in this zone (1 to 60) instead of its own; points more than 9 degrees from its "
                 "central meridian are flagged outside-utm");
    c.add_flag("--exceptions", run.exceptions,
               "The standard exception zones: southwest Norway (32) and Svalbard (31, 33, 35, 37); without it every "
               "point has the 6-degree zone of its longitude");
    c.add_flag("--hemisphere", run.hemisphereField, "Write an N or S field after the zone");
  } else {
    c.add_option("--zone", run.zone, "The points' UTM zone, as the window's zone box reads it (or --zone-column)");
    c.add_flag("--south", run.south, "Northings carry the southern false northing");
    c.add_option("--zone-column", run.zoneColumn,
                 "Each record's zone is in this field (number or header name): 33, 33N, 33 S or a band letter (33U)");
    c.add_option("--hemisphere-column", run.hemisphereColumn,
                 "Each record's hemisphere is in this field: N, S, North or South");
  }
  run.direction = direction;
  // The file format: each setting independent, unset the original reading.
  c.add_option("--delimiter", run.delimiter, "Between fields: ',' (the default), ';', tab, '|' or blank (runs of "
                                             "spaces and tabs)")
      ->check([](const std::string& given) {
        // Unset is the ',' of the original layout; given empty, it is no delimiter.
        std::string v = given;
        Unmark(v);
        return v.empty() ? std::string("takes ',', ';', tab, '|' or blank, not \"\"") : std::string();
      });
  c.add_flag("--quotes", run.quotes, "Fields may be quoted as in RFC 4180 (\"P 12, Nord\"); a quoted field may span lines");
  c.add_flag("--decimal-comma", run.decimalComma,
             "Coordinates are read and results written with ',' as the decimal mark (13,405); not with the ',' "
             "delimiter");
  if (toUtm) {
    c.add_option("--lon", run.first, "The longitude field: its number from 1, or its header name (with --header)");
    c.add_option("--lat", run.second, "The latitude field, as --lon");
  } else {
    c.add_option("--easting", run.first, "The easting field: its number from 1, or its header name (with --header)");
    c.add_option("--northing", run.second, "The northing field, as --easting");
  }
  c.add_option("--form", run.form,
               toUtm ? "Number form of the coordinates: decimal (the default), dms (= --dms), dms-any "
                       "(-25 36 21.73, 52°30'15.5\"N), ddmm (4453.5141N), ddmmss (264754.5), dms-fields (degrees, "
                       "minutes, seconds in three fields from --lon/--lat)"
                     : "How longitude and latitude are written: decimal (the default) or dms (= --dms)");
  if (toUtm) {
    c.add_flag("--west-positive", run.westPositive, "Longitudes count positive west");
    c.add_flag("--wrap-longitude", run.wrapLongitude, "A longitude above 180 up to 360 is read less 360");
  }
  c.add_option("--skip", run.skip, "Copy the first N records as they are (before the header)");
  c.add_option("--comment", run.comment, "Copy records that start with this text (#, %, //) as they are");
  c.add_option("--bad-lines", run.badLines,
               "Records whose coordinates cannot be read: convert (as read, the default), empty (result fields "
               "empty), copy (as read), stop (the file fails)");
  c.add_option("--line-ends", run.lineEnds, "Line ends written: crlf (the default) or lf");
  c.add_flag("--utf8", run.utf8, "Write the degree sign as UTF-8 (reading takes both)");
  c.add_flag("--detect", run.detect,
             "Find the format in the file's first 64 KiB (delimiter, quotes, decimal comma, comments, header, the "
             "coordinate fields and their form); options given beside it win");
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
  if (auto format = FileFormatOf(run); !format) return format.error();
  return std::nullopt;
}

namespace {

bool AllDigits(std::string_view t) {
  if (t.empty()) return false;
  for (const char c : t) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

convert::Column ColumnOf(const std::string& text) {
  convert::Column c;
  if (AllDigits(text)) {
    c.number = static_cast<std::size_t>(std::min<unsigned long long>(std::stoull(text.substr(0, 18)), 1u << 30));
  } else {
    c.name = text;
  }
  return c;
}

}  // namespace

std::optional<convert::NumberForm> PointForm(std::string_view t) {
  using convert::NumberForm;
  if (t.empty() || t == "decimal") return NumberForm::Decimal;
  if (t == "dms") return NumberForm::Dms;
  if (t == "dms-any") return NumberForm::DmsAny;
  if (t == "ddmm") return NumberForm::Ddmm;
  if (t == "ddmmss") return NumberForm::Ddmmss;
  return std::nullopt;
}

convert::Expected<convert::FileFormat, std::string> FileFormatOf(const FileRunOptions& run) {
  using convert::Fail;
  const bool toUtm = run.direction == Direction::ToUtm;
  convert::FileFormat f;
  if (run.delimiter.empty() || run.delimiter == ",") {
    f.delimiter = ',';
  } else if (run.delimiter == ";" || run.delimiter == "|") {
    f.delimiter = run.delimiter[0];
  } else if (run.delimiter == "tab" || run.delimiter == "\t") {
    f.delimiter = '\t';
  } else if (run.delimiter == "blank") {
    f.delimiter = ' ';
  } else {
    return Fail("--delimiter takes ',', ';', tab, '|' or blank, not \"" + run.delimiter + "\"");
  }
  f.quotes = run.quotes;
  f.decimalComma = run.decimalComma;
  if (f.decimalComma && f.delimiter == ',') return Fail("--decimal-comma needs another --delimiter than ','");
  const char* firstName = toUtm ? "--lon" : "--easting";
  const char* secondName = toUtm ? "--lat" : "--northing";
  if (run.first.empty() != run.second.empty()) {
    return Fail(std::string(firstName) + " and " + secondName + " are given together");
  }
  if (!run.first.empty()) {
    if (run.lead || run.swapped) {
      return Fail(std::string(firstName) + "/" + secondName + " do not combine with --lead, " +
                  (toUtm ? "--lat-first" : "--north-first"));
    }
    if ((AllDigits(run.first) && ColumnOf(run.first).number == 0) ||
        (AllDigits(run.second) && ColumnOf(run.second).number == 0)) {
      return Fail("field numbers start at 1");
    }
    f.first = ColumnOf(run.first);
    f.second = ColumnOf(run.second);
    for (const convert::Column* c : {&f.first, &f.second}) {
      if (c->number == 0 && !run.header) {
        return Fail("a field named \"" + c->name + "\" needs --header (or give its number from 1)");
      }
    }
  }
  using convert::NumberForm;
  const std::string form = run.form.empty() && run.dms ? "dms" : run.form;
  if (run.dms && !run.form.empty() && run.form != "dms") return Fail("--dms is --form dms: give one of them");
  if (form.empty() || form == "decimal") {
    f.form = NumberForm::Decimal;
  } else if (form == "dms") {
    f.form = NumberForm::Dms;
  } else if (toUtm && form == "dms-any") {
    f.form = NumberForm::DmsAny;
  } else if (toUtm && form == "ddmm") {
    f.form = NumberForm::Ddmm;
  } else if (toUtm && form == "ddmmss") {
    f.form = NumberForm::Ddmmss;
  } else if (toUtm && form == "dms-fields") {
    f.form = NumberForm::DmsFields;
    if (run.first.empty()) return Fail("--form dms-fields needs --lon and --lat (the degrees fields)");
  } else {
    return Fail("--form takes " + std::string(toUtm ? "decimal, dms, dms-any, ddmm, ddmmss or dms-fields"
                                                    : "decimal or dms (how the results are written)") +
                ", not \"" + form + "\"");
  }
  f.westPositive = run.westPositive;
  f.wrapLongitude = run.wrapLongitude;
  if (!run.skip.empty()) {
    if (!AllDigits(run.skip)) return Fail("--skip takes a whole number of records, not \"" + run.skip + "\"");
    f.skip = static_cast<std::size_t>(std::stoull(run.skip.substr(0, 18)));
  }
  f.comment = run.comment;
  using convert::BadLines;
  if (run.badLines.empty() || run.badLines == "convert") {
    f.badLines = BadLines::Convert;
  } else if (run.badLines == "empty") {
    f.badLines = BadLines::Empty;
  } else if (run.badLines == "copy") {
    f.badLines = BadLines::Copy;
  } else if (run.badLines == "stop") {
    f.badLines = BadLines::Stop;
  } else {
    return Fail("--bad-lines takes convert, empty, copy or stop, not \"" + run.badLines + "\"");
  }
  if (run.lineEnds.empty() || run.lineEnds == "crlf") {
    f.lfLineEnds = false;
  } else if (run.lineEnds == "lf") {
    f.lfLineEnds = true;
  } else {
    return Fail("--line-ends takes crlf or lf, not \"" + run.lineEnds + "\"");
  }
  f.utf8Degree = run.utf8;
  if (toUtm) {
    if (!run.forcedZone.empty()) {
      const auto z = ForcedZone(run.forcedZone);
      if (!z) return Fail("--zone takes a whole zone number from 1 to 60, not \"" + run.forcedZone + "\"");
      if (run.exceptions) return Fail("--exceptions does not combine with --zone");
      f.zone = *z;
    }
    f.exceptions = run.exceptions;
    f.hemisphereField = run.hemisphereField;
  } else {
    if (!run.zoneColumn.empty() && run.zone) return Fail("give --zone or --zone-column, not both");
    if (run.zoneColumn.empty() && !run.zone) return Fail("--zone (or --zone-column) is required");
    if ((!run.zoneColumn.empty() || !run.hemisphereColumn.empty()) && run.first.empty()) {
      return Fail("--zone-column and --hemisphere-column need --easting and --northing");
    }
    for (const auto& [text, column] : {std::pair{&run.zoneColumn, &f.zoneColumn},
                                       std::pair{&run.hemisphereColumn, &f.hemisphereColumn}}) {
      if (text->empty()) continue;
      if (AllDigits(*text) && ColumnOf(*text).number == 0) return Fail("field numbers start at 1");
      *column = ColumnOf(*text);
      if (column->number == 0 && !run.header) {
        return Fail("a field named \"" + column->name + "\" needs --header (or give its number from 1)");
      }
    }
  }
  return f;
}

void ApplyDetected(FileRunOptions& run, const convert::DetectedFormat& d) {
  const convert::FileFormat& f = d.format;
  if (run.delimiter.empty() && f.delimiter != ',') {
    run.delimiter = f.delimiter == '\t' ? "tab" : f.delimiter == ' ' ? "blank" : std::string(1, f.delimiter);
  }
  run.quotes = run.quotes || f.quotes;
  run.decimalComma = run.decimalComma || f.decimalComma;
  if (run.comment.empty()) run.comment = f.comment;
  if (run.skip.empty() && f.skip) run.skip = std::to_string(f.skip);
  run.header = run.header || d.header;
  auto text = [](const convert::Column& c) { return c.number ? std::to_string(c.number) : c.name; };
  if (run.first.empty() && run.second.empty() && !run.lead && !run.swapped) {
    run.first = text(f.first);
    run.second = text(f.second);
  }
  const char* forms[] = {"decimal", "dms", "dms-any", "ddmm", "ddmmss", "dms-fields"};
  if (run.direction == Direction::ToUtm && run.form.empty() && !run.dms && f.form != convert::NumberForm::Decimal) {
    run.form = forms[static_cast<int>(f.form)];
  }
  if (run.direction == Direction::ToGeo && !run.zone && run.zoneColumn.empty() && f.zoneColumn.set()) {
    run.zoneColumn = text(f.zoneColumn);
  }
  if (run.direction == Direction::ToGeo && run.hemisphereColumn.empty() && f.hemisphereColumn.set() && !run.south) {
    run.hemisphereColumn = text(f.hemisphereColumn);
  }
}

convert::Expected<FileRunOptions, std::string> WithDetected(const FileRunOptions& run, const std::string& name,
                                                            const convert::InputStart& head) {
  const convert::Detection d = convert::DetectFileFormat(
      head.bytes, head.complete, run.direction == Direction::ToUtm ? convert::Direction::ToUtm : convert::Direction::ToGeo);
  if (!d.best) return convert::Fail("the format of " + name + " was not found: " + d.why);
  if (d.other) {
    return convert::Fail(name + " reads two ways; give the fields:\n  " + convert::OptionsLine(*d.best) + "\n  " +
                         convert::OptionsLine(*d.other));
  }
  FileRunOptions detected = run;
  ApplyDetected(detected, *d.best);
  if (const auto wrong = CheckFileOptions(detected)) {
    return convert::Fail(name + ": the detected format does not fit the options given: " + *wrong);
  }
  return detected;
}

std::optional<int> ForcedZone(std::string_view text) {
  if (!AllDigits(text) || text.size() > 2) return std::nullopt;
  const int z = std::stoi(std::string(text));
  if (z < geodesy::FirstZone || z > geodesy::LastZone) return std::nullopt;
  return z;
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
  o.format = *FileFormatOf(run);
  o.dms = o.format.form == convert::NumberForm::Dms;
  return o;
}

convert::UTMToGeoFileOptions UtmToGeoOptions(const FileRunOptions& run) {
  convert::UTMToGeoFileOptions o;
  o.ignoreFirstRow = run.header;
  o.skipLead = run.lead;
  o.northFirst = run.swapped;
  o.format = *FileFormatOf(run);
  o.dms = o.format.form == convert::NumberForm::Dms;
  o.south = run.south;
  o.zoneText = run.zone.value_or("");
  o.decimalSeparator = ".";
  return o;
}

std::set<std::string> ValueOptions(const CLI::App& app) {
  std::set<std::string> names;
  for (const CLI::Option* o : app.get_options()) {
    if (!o->nonpositional() || o->get_items_expected_min() == 0) continue;  // flags take none
    for (const std::string& n : o->get_lnames()) names.insert("--" + n);
    for (const std::string& n : o->get_snames()) names.insert("-" + n);
  }
  for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; })) {
    names.merge(ValueOptions(*sub));
  }
  return names;
}

std::vector<std::string> MarkNegativeValues(int argc, char** argv, const std::set<std::string>& valueOptions) {
  std::vector<std::string> args;
  bool options = true;
  for (int i = 0; i < argc; ++i) {
    std::string a = argv[i];
    // The value of an option that takes one, whatever it looks like.
    if (i > 1 && options && valueOptions.count(argv[i - 1]) && !args.empty() && args.back() == argv[i - 1] &&
        !a.empty() && a[0] == '-') {
      args.push_back(std::string(1, kValueMark) + a);
      continue;
    }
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

void UnmarkAll(FileRunOptions& run) {
  for (std::string& f : run.files) Unmark(f);
  if (run.zone) Unmark(*run.zone);
  for (std::string* s : {&run.threads, &run.delimiter, &run.form, &run.badLines, &run.lineEnds,
                         &run.comment, &run.skip, &run.first, &run.second, &run.forcedZone, &run.zoneColumn,
                         &run.hemisphereColumn}) {
    Unmark(*s);
  }
  if (run.output) Unmark(*run.output);
}

}  // namespace tarvola::cli
