/*
 * Turns named settings into the checked options of a conversion run, in either direction. A table
 * per direction ties each option name to one RunOptions member, so that setting an option, finding
 * it and printing a run as a command line all read the same rows. SetRunOption stores values with
 * few checks; CheckRunOptions and FileFormatOf then judge how they combine. With detection on,
 * WithDetected searches the start of the file, merges what it finds beneath the given options and
 * runs the full check on the result. GeoToUtmOptions and UtmToGeoOptions come last and need
 * options that passed.
 */
#include "convert/options/run_options.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <limits>
#include <string>

#include "convert/point/formatted_line.h"
#include "geodesy/constants.h"

namespace tarvola::convert {
namespace {

// One field named for two roles, by number or by one header name: the
// pair options are the way to read two coordinates from one field.
std::optional<std::string> OneFieldTwice(const FileFormat& f, bool toUtm) {
  FormattedLine line;
  line.toUtm = toUtm;
  line.format = f;
  auto twice = convert::FieldNamedTwice(line, false);
  if (twice) *twice += toUtm ? ": --pair-column reads both coordinates from one field" : "";
  return twice;
}

// Each row fills exactly one of three member pointers (flag, text, optionalText) and leaves the
// others null; SetRunOption and RunOptionsLine tell the option's type by which one is set. Row
// order is also the order of names in SetRunOption's message and of options in RunOptionsLine.
std::vector<RunOption> TableFor(Direction direction) {
  const bool toUtm = direction == Direction::ToUtm;
  using R = RunOptions;
  std::vector<RunOption> t;
  auto flag = [&t](std::string_view name, bool R::*m, std::string_view help, std::vector<std::string_view> aliases = {},
                   std::string_view shortName = {}) {
    t.push_back(RunOption{name, std::move(aliases), shortName, help, m, nullptr, nullptr});
  };
  auto text = [&t](std::string_view name, std::string R::*m, std::string_view help) {
    t.push_back(RunOption{name, {}, {}, help, nullptr, m, nullptr});
  };
  // An optional member keeps "not given" apart from "given empty": CheckRunOptions can refuse an
  // empty --output, while a text member that is empty simply counts as unset.
  auto optional = [&t](std::string_view name, std::optional<std::string> R::*m, std::string_view help,
                       std::string_view shortName = {}) {
    t.push_back(RunOption{name, {}, shortName, help, nullptr, nullptr, m});
  };
  flag("header", &R::header, "The first line is a header, copied (\"Ignor 1st Row\")");
  flag("lead", &R::lead, "Each record starts with a point number or other field (\"Ignor 1st Field\")");
  // The window's one box serves both directions, and so do both spellings.
  if (toUtm) {
    // Both directions write the same member, and the alias accepts the other direction's word, so
    // --north-first also works in to-utm; RunOptionsLine prints the row's main name.
    flag("lat-first", &R::swapped, "Latitude comes before longitude (\"NE_(Lat Long)\")", {"north-first"});
  } else {
    flag("north-first", &R::swapped, "Northing comes before easting (\"NE_(Lat Long)\")", {"lat-first"});
  }
  flag("dms", &R::dms, "Degree-minute-second texts (DD-MM-SS.SSSS) instead of decimal degrees");
  if (toUtm) {
    text("zone", &R::forcedZone,
         "Project every point in this zone (1 to 60) instead of its own; points more than 9 degrees from its "
         "central meridian are flagged outside-utm");
    flag("exceptions", &R::exceptions,
         "The standard exception zones: southwest Norway (32) and Svalbard (31, 33, 35, 37); without it every "
         "point has the 6-degree zone of its longitude");
    flag("hemisphere", &R::hemisphereField, "Write an N or S field after the zone");
    flag("mgrs", &R::mgrs, "Write the point's MGRS reference (33UUU9177920072) in a field after the zone");
    text("mgrs-digits", &R::mgrsDigits, "Digits of the MGRS easting and northing: 1 (10 km) to 5 (1 m, the default)");
    text("lat-hemisphere-column", &R::latHemisphereColumn,
         "The latitude's hemisphere is in this field (number or header name): N or S gives its sign");
    text("lon-hemisphere-column", &R::lonHemisphereColumn,
         "The longitude's hemisphere is in this field: E, or W (O) for west, gives its sign");
    text("pair-column", &R::pairColumn,
         "Both coordinates are in this field (number or header name), separated by a comma, a semicolon or "
         "blanks: \"40.070985, -74.933689\", 38.9 N 77.0 W; it is replaced by easting and northing");
    text("pair-order", &R::pairOrder, "The order in --pair-column's field: lat-lon (the default) or lon-lat");
  } else {
    optional("zone", &R::zone, "The points' UTM zone, as the window's zone box reads it (or --zone-column)");
    flag("south", &R::south, "Northings carry the southern false northing");
    text("zone-column", &R::zoneColumn,
         "Each record's zone is in this field (number or header name): 33, 33N, 33 S or a band letter (33U)");
    text("hemisphere-column", &R::hemisphereColumn, "Each record's hemisphere is in this field: N, S, North or South");
    text("mgrs-column", &R::mgrsColumn,
         "This field (number or header name) holds MGRS references (33UUU9177920072), replaced by longitude and "
         "latitude; zone, band and square come from the reference (no --zone)");
    flag("mgrs-centre", &R::mgrsCentre, "A reference of fewer digits stands for its square's centre, not its corner");
  }
  // The file format: each setting independent, unset the original reading.
  text("delimiter", &R::delimiter, "Between fields: ',' (the default), ';', tab, '|' or blank (runs of spaces and tabs)");
  flag("quotes", &R::quotes, "Fields may be quoted as in RFC 4180 (\"P 12, Nord\"); a quoted field may span lines");
  flag("decimal-comma", &R::decimalComma,
       "Coordinates are read and results written with ',' as the decimal mark (13,405); not with the ',' delimiter");
  if (toUtm) {
    // first holds the longitude or easting and second the latitude or northing, whatever their
    // order in the file: with latitude in field 2 and longitude in field 3, first is "3" and
    // second "2".
    text("lon", &R::first, "The longitude field: its number from 1, or its header name (with --header)");
    text("lat", &R::second, "The latitude field, as --lon");
  } else {
    text("easting", &R::first, "The easting field: its number from 1, or its header name (with --header)");
    text("northing", &R::second, "The northing field, as --easting");
  }
  text("form", &R::form,
       toUtm ? "Number form of the coordinates: decimal (the default), dms (= --dms), dms-any "
               "(-25 36 21.73, 52\u00b030'15.5\"N), ddmm (4453.5141N), ddmmss (264754.5), dms-fields (degrees, "
               "minutes, seconds in three fields from --lon/--lat)"
             : "How longitude and latitude are written: decimal (the default) or dms (= --dms)");
  if (toUtm) {
    flag("west-positive", &R::westPositive, "Longitudes count positive west");
    flag("wrap-longitude", &R::wrapLongitude, "A longitude above 180 up to 360 is read less 360");
  }
  flag("convergence", &R::convergence,
       "Write the grid convergence (degrees, 9 decimals; positive where grid north is east of true north) after "
       "the written coordinates");
  flag("scale", &R::scale, "Write the point scale factor (10 decimals) after the written coordinates (and convergence)");
  text("skip", &R::skip, "Copy the first N records as they are (before the header)");
  text("comment", &R::comment,
       "Copy records that start with this text (#, %, //) as they are; may be given more than once");
  text("bad-lines", &R::badLines,
       "Records whose coordinates cannot be read: convert (as read, the default), empty (result fields empty), "
       "copy (as read), stop (the file fails)");
  text("out-of-range", &R::outOfRange,
       toUtm ? "Records whose longitude or latitude lies beyond 180 or 90 degrees: convert (as read, the default), "
               "empty (result fields empty), copy (as read), stop (the file fails)"
             : "Records whose zone field holds no UTM zone: convert (as read, the default), empty, copy, stop");
  text("line-ends", &R::lineEnds, "Line ends written: crlf (the default) or lf");
  flag("utf8", &R::utf8, "Write the degree sign as UTF-8 (reading takes both)");
  flag("detect", &R::detect,
       "Find the format in the file's first 64 KiB (delimiter, quotes, decimal comma, comments, header, the "
       "coordinate fields and their form); options given beside it win");
  optional("output", &R::output,
           "Write the output here instead (one FILE only; also atomically); '-' writes standard output", "o");
  optional("map", &R::map,
           toUtm ? "Also write a map of the run's points as SVG here (one FILE only): coastlines, UTM zones, "
                   "clean and flagged points at the positions read"
                 : "Also write a map of the run's points as SVG here (one FILE only): coastlines, UTM zones, "
                   "clean and flagged points at the positions converted");
  text("threads", &R::threads,
       "Threads to convert on: 0 (the default) is one per core for large inputs; never more than one per core, "
       "nor more than the input has blocks");
  flag("report", &R::report, "List every finding of the run report (default: the first 10)");
  flag("quiet", &R::quiet, "Print only failures", {}, "q");
  return t;
}

// "-" or "_" between words, any case of neither: the table's spelling.
std::string OptionName(std::string_view name) {
  std::string n(name);
  std::replace(n.begin(), n.end(), '_', '-');
  return n;
}

}  // namespace

const std::vector<RunOption>& RunOptionTable(Direction direction) {
  // Built once, on first use, and kept for the life of the program, so the pointers that
  // FindRunOption returns into these tables stay valid.
  static const std::vector<RunOption> toUtm = TableFor(Direction::ToUtm), toGeo = TableFor(Direction::ToGeo);
  return direction == Direction::ToUtm ? toUtm : toGeo;
}

const RunOption* FindRunOption(Direction direction, std::string_view name) {
  for (const RunOption& o : RunOptionTable(direction)) {
    if (o.name == name || (!o.shortName.empty() && o.shortName == name) ||
        std::find(o.aliases.begin(), o.aliases.end(), name) != o.aliases.end()) {
      return &o;
    }
  }
  return nullptr;
}

// Returns nothing on success, else the message to show, and a refused option leaves run as it was.
// run.direction must be set before the first call, since it picks the table the name is looked up
// in.
std::optional<std::string> SetRunOption(RunOptions& run, std::string_view given, std::optional<std::string> value) {
  const std::string name = OptionName(given);
  if (const RunOption* found = FindRunOption(run.direction, name)) {
    const RunOption& o = *found;
    if (o.flag) {
      if (value && *value != "true" && *value != "false") return "--" + name + " is a flag: true or false";
      run.*o.flag = !value || *value == "true";
    } else if (!value) {
      return "--" + name + " needs a value";
    } else if (o.text == &RunOptions::delimiter && value->empty()) {
      // Unset is the original ','; given empty, it names no delimiter.
      return "--delimiter takes ',', ';', tab, '|' or blank, not \"\"";
    } else if (o.text && value->empty() && o.text != &RunOptions::comment) {
      // Unset is the default; given empty, it names none (--out-of-range '').
      return "--" + name + " needs a value, not \"\"";
    } else if (o.text == &RunOptions::comment && !run.comment.empty()) {
      // "#" and then "%" are kept as "#\n%". An empty mark given second leaves a newline at the
      // end, which FileFormatOf refuses.
      run.comment += '\n' + *value;  // given again: one more mark
    } else if (o.text) {
      run.*o.text = *value;
    } else {
      run.*o.optionalText = *value;
    }
    return std::nullopt;
  }
  std::string names;
  for (const RunOption& o : RunOptionTable(run.direction)) names += (names.empty() ? "" : ", ") + std::string(o.name);
  return "there is no option " + name + "; the options are " + names;
}

// Reports the first problem found, or nothing. The checks above the detect test do not depend on
// the file's format, so they run even before detection; the rest wait for WithDetected, which
// calls this again with detect off.
std::optional<std::string> CheckRunOptions(const RunOptions& run) {
  if (run.output && run.output->empty()) return "-o/--output needs a file name ('-' for standard output)";
  if (run.output && run.files.size() > 1) return "-o takes one FILE";
  if (run.map && run.map->empty()) return "--map needs a file name";
  if (run.map && run.files.size() > 1) return "--map takes one FILE";
  if (!ThreadCount(run.threads)) return "--threads takes a whole number of threads, not \"" + run.threads + "\"";
  // With --detect the format is checked once detected options are merged in.
  if (run.detect) return std::nullopt;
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

// A text of digits is a field number, and other text is a header name with number left at 0, the
// value the checks below take to mean "named". So "12" gives number 12, "Lon" gives the name, and
// "0" gives neither, which is why FileFormatOf and ReadColumn test for it.
Column ColumnOf(const std::string& text) {
  Column c;
  if (AllDigits(text)) {
    // Eighteen digits stay below the 64-bit limit, so std::stoull cannot throw; the cap of 2^30
    // then bounds the field number: 99999999999 becomes 1073741824.
    c.number = static_cast<std::size_t>(std::min<unsigned long long>(std::stoull(text.substr(0, 18)), 1u << 30));
  } else {
    c.name = text;
  }
  return c;
}

// A field an option names (its number from 1, or a header name), or what is
// wrong with it.
std::optional<std::string> ReadColumn(const std::string& text, bool header, Column& column) {
  // Zero is tested first: ColumnOf would return it without number or name, and the message below
  // would speak of a field named "".
  if (AllDigits(text) && ColumnOf(text).number == 0) return "field numbers start at 1";
  column = ColumnOf(text);
  if (column.number == 0 && !header) {
    return "a field named \"" + column.name + "\" needs --header (or give its number from 1)";
  }
  return std::nullopt;
}

}  // namespace

std::optional<NumberForm> PointForm(std::string_view t) {
  // Every form but the three fields, which one point does not have.
  const auto form = FormNamed(t.empty() ? "decimal" : t);
  if (form == NumberForm::DmsFields) return std::nullopt;
  return form;
}

// Fills a format from the options, in both directions, and stops at the first setting that does
// not read or does not fit another. Later checks lean on earlier ones, so their order matters. run
// itself is not changed, and a caller with detect on gets the format of the given options alone.
Expected<FileFormat, std::string> FileFormatOf(const RunOptions& run) {
  const bool toUtm = run.direction == Direction::ToUtm;
  FileFormat f;
  f.delimiter = run.delimiter.empty() ? ',' : DelimiterNamed(run.delimiter);
  if (f.delimiter == '\0') return Fail("--delimiter takes ',', ';', tab, '|' or blank, not \"" + run.delimiter + "\"");
  f.quotes = run.quotes;
  f.decimalComma = run.decimalComma;
  // Under a ',' delimiter, 13,405 would be split into the fields 13 and 405. The test needs
  // f.delimiter already resolved, since an unset option also means ','.
  if (f.decimalComma && f.delimiter == ',') return Fail("--decimal-comma needs another --delimiter than ','");
  const char* firstName = toUtm ? "--lon" : "--easting";
  const char* secondName = toUtm ? "--lat" : "--northing";
  // From here on both are set or both are empty, so the tests below of run.first alone speak for
  // the pair.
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
    for (const Column* c : {&f.first, &f.second}) {
      if (c->number == 0 && !run.header) {
        return Fail("a field named \"" + c->name + "\" needs --header (or give its number from 1)");
      }
    }
  }
  // --dms alone stands for the form dms. With both given, form keeps the --form text and the next
  // line accepts just "dms": --dms --form ddmm is refused, --dms --form dms is not.
  const std::string form = run.form.empty() && run.dms ? "dms" : run.form;
  if (run.dms && !run.form.empty() && run.form != "dms") return Fail("--dms is --form dms: give one of them");
  // to-geo writes decimal or dms; to-utm reads every form.
  const auto named = FormNamed(form.empty() ? "decimal" : form);
  if (named && (toUtm || *named == NumberForm::Decimal || *named == NumberForm::Dms)) {
    f.form = *named;
    if (f.form == NumberForm::DmsFields && run.first.empty()) {
      return Fail("--form dms-fields needs --lon and --lat (the degrees fields)");
    }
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
  // Marks are joined by newlines, so an empty one shows as a doubled, leading or trailing newline:
  // "#", "" and "%" arrive as "#\n\n%".
  if (!run.comment.empty() && (run.comment.find("\n\n") != std::string::npos || run.comment.front() == '\n' ||
                               run.comment.back() == '\n')) {
    return Fail("--comment needs a mark, not an empty text");
  }
  f.comment = run.comment;
  const auto range = BadLinesNamed(run.outOfRange.empty() ? "convert" : run.outOfRange);
  if (!range) return Fail("--out-of-range takes convert, empty, copy or stop, not \"" + run.outOfRange + "\"");
  f.outOfRange = *range;
  if (const auto mode = BadLinesNamed(run.badLines.empty() ? "convert" : run.badLines)) {
    f.badLines = *mode;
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
  f.convergence = run.convergence;
  f.scale = run.scale;
  if (toUtm) {
    if (!run.forcedZone.empty()) {
      const auto z = ForcedZone(run.forcedZone);
      if (!z) return Fail("--zone takes a whole zone number from 1 to 60, not \"" + run.forcedZone + "\"");
      if (run.exceptions) return Fail("--exceptions does not combine with --zone");
      f.zone = *z;
    }
    f.exceptions = run.exceptions;
    f.hemisphereField = run.hemisphereField;
    f.mgrs = run.mgrs;
    if (!run.mgrsDigits.empty()) {
      if (!run.mgrs) return Fail("--mgrs-digits needs --mgrs");
      if (run.mgrsDigits.size() != 1 || run.mgrsDigits[0] < '1' || run.mgrsDigits[0] > '5') {
        return Fail("--mgrs-digits takes 1 to 5, not \"" + run.mgrsDigits + "\"");
      }
      f.mgrsDigits = run.mgrsDigits[0] - '0';
    }
    if (!run.pairColumn.empty()) {
      if (!run.first.empty() || run.lead || run.swapped) {
        return Fail("--pair-column does not combine with --lon/--lat, --lead, --lat-first");
      }
      if (f.form == NumberForm::DmsFields) return Fail("--pair-column does not combine with --form dms-fields");
      if (auto wrong = ReadColumn(run.pairColumn, run.header, f.pairColumn)) return Fail(std::move(*wrong));
    }
    if (run.pairOrder != "" && run.pairOrder != "lat-lon" && run.pairOrder != "lon-lat") {
      return Fail("--pair-order takes lat-lon or lon-lat, not \"" + run.pairOrder + "\"");
    }
    if (!run.pairOrder.empty() && run.pairColumn.empty()) return Fail("--pair-order needs --pair-column");
    f.pairLonFirst = run.pairOrder == "lon-lat";
    // The pairs hold pointers, so ReadColumn writes straight into f. An unset option is skipped
    // before the --lon test, which keeps a run without hemisphere fields from being refused.
    for (const auto& [text, column] : {std::pair{&run.latHemisphereColumn, &f.latHemisphereColumn},
                                       std::pair{&run.lonHemisphereColumn, &f.lonHemisphereColumn}}) {
      if (text->empty()) continue;
      if (run.first.empty()) return Fail("--lat-hemisphere-column and --lon-hemisphere-column need --lon and --lat");
      if (auto wrong = ReadColumn(*text, run.header, *column)) return Fail(std::move(*wrong));
    }
  } else {
    // An MGRS reference brings zone, hemisphere and both coordinates, so this branch ends with its
    // own return. That skips the demand for --zone, and also OneFieldTwice, which has nothing to
    // find when mgrsColumn is the one field chosen.
    if (!run.mgrsColumn.empty()) {
      if (run.zone || !run.zoneColumn.empty() || run.south || !run.hemisphereColumn.empty()) {
        return Fail("--mgrs-column takes zone and hemisphere from each reference: not with --zone, --zone-column, "
                    "--hemisphere-column or --south");
      }
      if (!run.first.empty() || run.lead || run.swapped) {
        return Fail("--mgrs-column does not combine with --easting/--northing, --lead, --north-first");
      }
      if (auto wrong = ReadColumn(run.mgrsColumn, run.header, f.mgrsColumn)) return Fail(std::move(*wrong));
      f.mgrsCentre = run.mgrsCentre;
      return f;
    }
    if (run.mgrsCentre) return Fail("--mgrs-centre needs --mgrs-column");
    if (!run.zoneColumn.empty() && run.zone) return Fail("give --zone or --zone-column, not both");
    // Exactly one source of the zone passes this test and the one before it. The text of --zone is
    // not examined here; UtmToGeoOptions hands it on as given.
    if (run.zoneColumn.empty() && !run.zone) return Fail("--zone (or --zone-column) is required");
    if ((!run.zoneColumn.empty() || !run.hemisphereColumn.empty()) && run.first.empty()) {
      return Fail("--zone-column and --hemisphere-column need --easting and --northing");
    }
    for (const auto& [text, column] : {std::pair{&run.zoneColumn, &f.zoneColumn},
                                       std::pair{&run.hemisphereColumn, &f.hemisphereColumn}}) {
      if (text->empty()) continue;
      if (auto wrong = ReadColumn(*text, run.header, *column)) return Fail(std::move(*wrong));
    }
  }
  if (auto twice = OneFieldTwice(f, toUtm)) return Fail(std::move(*twice));
  return f;
}

// Merges a detected format beneath the given options: texts are set just where they are empty, and
// flags are or-ed, so detection can switch one on but not off. The order of the steps matters,
// since later ones test members that earlier ones may have filled.
void ApplyDetected(RunOptions& run, const DetectedFormat& d) {
  const FileFormat& f = d.format;
  // Defaults are left unset rather than written out (',' here, convert and decimal below), so
  // RunOptionsLine prints no option for them.
  if (run.delimiter.empty() && f.delimiter != ',') run.delimiter = DelimiterName(f.delimiter);
  run.quotes = run.quotes || f.quotes;
  run.decimalComma = run.decimalComma || f.decimalComma;
  if (run.comment.empty()) run.comment = f.comment;
  if (run.outOfRange.empty() && f.outOfRange != BadLines::Convert) run.outOfRange = BadLinesName(f.outOfRange);
  if (run.badLines.empty() && f.badLines != BadLines::Convert) run.badLines = BadLinesName(f.badLines);
  if (run.skip.empty() && f.skip) run.skip = std::to_string(f.skip);
  run.header = run.header || d.header;
  auto text = [](const Column& c) { return c.number ? std::to_string(c.number) : c.name; };
  // --lead, --lat-first or even one field of the two keeps detected fields out; FileFormatOf then
  // reports a lone --lon or --lat.
  if (run.first.empty() && run.second.empty() && !run.lead && !run.swapped) {
    run.first = text(f.first);
    run.second = text(f.second);
  }
  // In to-geo, --form sets how results are written, which the input cannot tell, so a detected
  // form is merged for to-utm alone.
  if (run.direction == Direction::ToUtm && run.form.empty() && !run.dms && f.form != NumberForm::Decimal) {
    run.form = FormName(f.form);
  }
  // The three sources of a zone are tried in turn: a zone column, then MGRS references, then a
  // zone the file states. Each asks whether zone or zoneColumn is already set, so a column found
  // here keeps a stated zone from being added and --zone from clashing with --zone-column.
  if (run.direction == Direction::ToGeo && !run.zone && run.zoneColumn.empty() && f.zoneColumn.set()) {
    run.zoneColumn = text(f.zoneColumn);
  }
  // A field of MGRS references: the reference gives zone and hemisphere.
  if (run.direction == Direction::ToGeo && run.mgrsColumn.empty() && f.mgrsColumn.set() && !run.zone &&
      run.zoneColumn.empty() && run.first.empty()) {
    run.mgrsColumn = text(f.mgrsColumn);
  }
  if (run.direction == Direction::ToGeo && !run.zone && run.zoneColumn.empty() && d.statedZone) {
    run.zone = std::to_string(d.statedZone);
    run.south = run.south || d.statedSouth;
  }
  // run.first may have been filled from detected fields above; separate coordinate fields then win
  // over a pair field, which FileFormatOf would refuse beside them.
  if (run.direction == Direction::ToUtm && run.first.empty() && run.pairColumn.empty() && f.pairColumn.set() &&
      !run.lead && !run.swapped) {
    run.pairColumn = text(f.pairColumn);
    if (f.pairLonFirst && run.pairOrder.empty()) run.pairOrder = "lon-lat";
  }
  if (run.direction == Direction::ToUtm && run.latHemisphereColumn.empty() && run.lonHemisphereColumn.empty()) {
    if (f.latHemisphereColumn.set()) run.latHemisphereColumn = text(f.latHemisphereColumn);
    if (f.lonHemisphereColumn.set()) run.lonHemisphereColumn = text(f.lonHemisphereColumn);
  }
  // A south given, or taken from the stated zone above, keeps the hemisphere column out.
  if (run.direction == Direction::ToGeo && run.hemisphereColumn.empty() && f.hemisphereColumn.set() && !run.south) {
    run.hemisphereColumn = text(f.hemisphereColumn);
  }
}

DetectGiven GivenOf(const RunOptions& run) {
  // What was given narrows the search; what cannot be read is left to the
  // checks after the merge.
  DetectGiven given;
  // An unreadable delimiter is left out so that the search stays open. ApplyDetected does not
  // replace it, as it is not empty, and FileFormatOf names it after the merge.
  if (!run.delimiter.empty() && DelimiterNamed(run.delimiter) != '\0') given.delimiter = DelimiterNamed(run.delimiter);
  given.quotes = run.quotes;
  given.decimalComma = run.decimalComma;
  given.header = run.header;
  if (!run.comment.empty()) given.comment = run.comment;
  if (AllDigits(run.skip)) given.skip = static_cast<std::size_t>(std::stoull(run.skip.substr(0, 18)));
  const std::string form = run.form.empty() && run.dms ? "dms" : run.form;
  if (!form.empty()) given.form = FormNamed(form);
  if (!run.first.empty() && !run.second.empty()) {
    given.first = ColumnOf(run.first);
    given.second = ColumnOf(run.second);
  }
  return given;
}

// Writes the run as a command line in table order, with unset options left out. For instance,
// to-utm with header set and ';' between fields gives: to-utm --header --delimiter ';'.
std::string RunOptionsLine(const RunOptions& run) {
  auto quoted = [](std::string_view v) {
    const bool plain = !v.empty() && std::all_of(v.begin(), v.end(), [](char c) {
      return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.';
    });
    if (plain) return std::string(v);
    // Single quotes as a POSIX shell reads them. A quote inside closes the text, adds an escaped
    // quote and opens it again: it's becomes 'it'\''s'. An empty value becomes '', so the option
    // keeps its argument.
    std::string q = "'";
    for (const char c : v) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
  };
  std::string out = run.direction == Direction::ToUtm ? "to-utm" : "to-geo";
  for (const RunOption& o : RunOptionTable(run.direction)) {
    const std::string_view n = o.name;
    // These say where output goes, what is printed and how many threads work, not how records are
    // converted; detect is left out because WithDetected spells its result out in the other
    // options.
    if (n == "output" || n == "report" || n == "quiet" || n == "threads" || n == "map" || n == "detect") continue;
    if (o.flag) {
      if (run.*o.flag) out += " --" + std::string(n);
    } else if (o.text) {
      const std::string& v = run.*o.text;
      if (v.empty()) continue;
      // Several comment marks, one a line.
      for (std::size_t at = 0; at <= v.size();) {
        // "#\n%" gives --comment '#' --comment '%'. Without a further newline, find returns npos
        // and the minimum ends the piece at the text's end; at then passes v.size() and the loop
        // stops.
        const std::size_t end = std::min(v.find('\n', at), v.size());
        out += " --" + std::string(n) + " " + quoted(std::string_view(v).substr(at, end - at));
        at = end + 1;
      }
    } else if (const auto& v = run.*o.optionalText) {
      out += " --" + std::string(n) + " " + quoted(*v);
    }
  }
  return out;
}

// Works on a copy and returns either complete options with detect off or a refusal. The refusal's
// usage mark separates the cause: false when the file's format is not found or stays ambiguous,
// true when the options given do not fit what was found.
Expected<RunOptions, DetectRefusal> WithDetected(const RunOptions& run, const std::string& name,
                                                 const InputStart& head) {
  auto refused = [](std::string why, bool usage = false) { return Fail(DetectRefusal{std::move(why), usage}); };
  const Detection d = DetectFileFormat(head.bytes, head.complete, run.direction, GivenOf(run));
  if (!d.best) return refused("the format of " + name + " was not found: " + d.why);
  if (d.other) {
    return refused(name + " reads two ways; give the fields:\n  " + OptionsLine(*d.best) + "\n  " +
                   OptionsLine(*d.other));
  }
  // A zone given against a zone column that holds others.
  const FileFormat& f = d.best->format;
  // --zone 33 is refused when the column holds 32, or 32 and 33. When it holds 33 alone the run
  // goes on, and ApplyDetected leaves the column out because a zone is given.
  if (run.direction == Direction::ToGeo && run.zone && f.zoneColumn.set() && !d.best->zones.empty() &&
      (d.best->zones.size() > 1 || std::to_string(d.best->zones.front()) != *run.zone)) {
    const std::string column = f.zoneColumn.number ? std::to_string(f.zoneColumn.number) : f.zoneColumn.name;
    const std::string held = d.best->zones.size() == 1 ? "zone " + std::to_string(d.best->zones.front())
                                                        : "zones " + std::to_string(d.best->zones.front()) + "-" +
                                                              std::to_string(d.best->zones.back());
    return refused("--zone " + *run.zone + " given; field " + column + " of " + name + " holds " + held +
                       ": give --zone-column " + column + " or drop --zone",
                   true);
  }
  // A zone given against the zone the file states.
  if (run.direction == Direction::ToGeo && run.zone && d.best->statedZone &&
      (std::to_string(d.best->statedZone) != *run.zone || (run.south && !d.best->statedSouth))) {
    // Reached when the numbers differ, or when --south meets a file that states a northern zone.
    return refused("--zone " + *run.zone + (run.south ? " --south" : "") + " given; " + name + " states zone " +
                       std::to_string(d.best->statedZone) + (d.best->statedSouth ? " south" : " north") +
                       ": drop --zone, or give the zone it states",
                   true);
  }
  RunOptions detected = run;
  ApplyDetected(detected, *d.best);
  detected.detect = false;  // done: the merged options are checked in full
  if (const auto wrong = CheckRunOptions(detected)) {
    // A stated zone that is no UTM zone cannot fill --zone, so its text is added to explain a
    // message such as the one that --zone is required.
    const std::string stated =
        d.best->statedNoZone.empty() ? "" : " (the file states \"" + d.best->statedNoZone + "\", which is no UTM zone)";
    return refused(name + ": the detected format does not fit the options given: " + *wrong + stated, true);
  }
  return detected;
}

std::optional<int> ForcedZone(std::string_view text) {
  // At most two digits, so std::stoi cannot overflow. "07" gives 7; "+7", "7.0" and "007" give
  // nothing.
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
    // Once n exceeds the unsigned maximum it stops growing, so n * 10 cannot overflow, yet the
    // remaining characters are still tested for digits. With a 32-bit unsigned, "99999999999" ends
    // as 4294967295 and "99999999999x" is refused.
    n = n > std::numeric_limits<unsigned>::max() ? n : n * 10 + static_cast<unsigned>(c - '0');
  }
  return static_cast<unsigned>(std::min<unsigned long long>(n, std::numeric_limits<unsigned>::max()));
}

GeoToUTMFileOptions GeoToUtmOptions(const RunOptions& run) {
  GeoToUTMFileOptions o;
  o.ignoreFirstRow = run.header;
  o.skipLead = run.lead;
  o.latFirst = run.swapped;
  // Dereferenced without a test, so run must have passed CheckRunOptions with detect off.
  o.format = *FileFormatOf(run);
  // Taken from the format rather than run.dms, because --form dms asks for the same without
  // setting that flag.
  o.dms = o.format.form == NumberForm::Dms;
  return o;
}

UTMToGeoFileOptions UtmToGeoOptions(const RunOptions& run) {
  UTMToGeoFileOptions o;
  o.ignoreFirstRow = run.header;
  o.skipLead = run.lead;
  o.northFirst = run.swapped;
  // The same precondition holds as in GeoToUtmOptions.
  o.format = *FileFormatOf(run);
  o.dms = o.format.form == NumberForm::Dms;
  o.south = run.south;
  // Empty when a zone column or MGRS references give the zone; FileFormatOf refuses a run with
  // none of the three.
  o.zoneText = run.zone.value_or("");
  return o;  // the decimal separator is the options' own "."
}

}  // namespace tarvola::convert
